# Installing the game (cmake --install) and its Debian package (cpack in the build folder).
# The program goes to bin/; the desktop finds it through its menu entry, its icon in the hicolor
# theme, its AppStream metainfo and its man page.
include(GNUInstallDirs)

set(TOBARIN_APP_ID io.github.tobarin.Tobarin)
set(packaging_in ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS tobarin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_in}/${TOBARIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon at every size tools/make_pictures.py draws (assets/icons/<W>x<H>.png).
file(GLOB icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/icons/*x*.png)
foreach(icon ${icons})
  get_filename_component(size ${icon} NAME_WE)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME ${TOBARIN_APP_ID}.png)
endforeach()

configure_file(${packaging_in}/${TOBARIN_APP_ID}.metainfo.xml ${packaging_out}/${TOBARIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${TOBARIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages are installed compressed; -n keeps the output the same from build to build.
configure_file(${packaging_in}/tobarin.6 ${packaging_out}/tobarin.6 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT ${packaging_out}/tobarin.6.gz
  COMMAND ${GZIP_PROGRAM} -9nf -k ${packaging_out}/tobarin.6
  DEPENDS ${packaging_out}/tobarin.6
  VERBATIM)
add_custom_target(tobarin_man_page ALL DEPENDS ${packaging_out}/tobarin.6.gz)
install(FILES ${packaging_out}/tobarin.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# cpack -G DEB: the libraries the program links come from dpkg-shlibdeps; the fonts it draws its
# texts in are named here, since no library link tells of them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tobarin)
set(CPACK_PACKAGE_VENDOR "Tobarin")
set(CPACK_PACKAGE_CONTACT "Tobarin developers <tobarin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "freeze the desktop and strike a hidden watermelon blind")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A swim ring sits in the bottom-left corner of the desktop. A click on it freezes"
  "the screen under a picture of itself, hides the pointer and hides a watermelon in"
  "the top-left quarter, which you strike blind. The game keeps your current and"
  "best streak of hits.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-liberation")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
