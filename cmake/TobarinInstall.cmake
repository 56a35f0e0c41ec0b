# Installing the game (cmake --install) and its Debian package (cpack in the build folder).
# The program goes to games/ (/usr/games in the package, where Debian puts games); the desktop
# finds it through its menu entry, its icon in the hicolor theme, its AppStream metainfo and its
# man page.
include(GNUInstallDirs)

set(TOBARIN_APP_ID io.github.tobarin.Tobarin)
set(TOBARIN_INSTALL_GAMESDIR games CACHE STRING "Folder of the game's program, relative to the prefix")
set(packaging_in ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS tobarin RUNTIME DESTINATION ${TOBARIN_INSTALL_GAMESDIR})

# The menu entry names the program by its full installed path (a desktop whose PATH lacks the games
# folder still starts it, and KDE recognises the running program by it), known only at install time.
set(desktop_in ${packaging_in}/${TOBARIN_APP_ID}.desktop)
set(desktop_out ${packaging_out}/installed/${TOBARIN_APP_ID}.desktop)
install(CODE "
  set(TOBARIN_PROGRAM \"${TOBARIN_INSTALL_GAMESDIR}/tobarin\")
  if(NOT IS_ABSOLUTE \"\${TOBARIN_PROGRAM}\")
    set(TOBARIN_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/\${TOBARIN_PROGRAM}\")
  endif()
  configure_file(\"${desktop_in}\" \"${desktop_out}\" @ONLY)
")
install(FILES ${desktop_out} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The licence in Debian's machine-readable form and the changelog, where Debian keeps them.
install(FILES ${packaging_in}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
add_custom_command(
  OUTPUT ${packaging_out}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${packaging_in}/debian/changelog > ${packaging_out}/changelog.gz
  DEPENDS ${packaging_in}/debian/changelog)
add_custom_target(tobarin_changelog ALL DEPENDS ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: the libraries the program links come from dpkg-shlibdeps; the fonts it draws its
# texts in and the icon theme are named here, since no library link tells of them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tobarin)
set(CPACK_PACKAGE_VENDOR "Tobarin")
set(CPACK_PACKAGE_CONTACT "Tobarin developers <tobarin@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "freeze the desktop and strike a hidden watermelon blind")
# Each line of the long description fits 80 columns with the space the control file puts before it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A swim ring sits in the bottom-left corner of the desktop. A click on it"
  "freezes the screen under a picture of itself, hides the pointer and hides a"
  "watermelon in the top-left quarter, which you strike blind. The game keeps"
  "your current and best streak of hits.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The hicolor theme holds the index through which the desktop finds the icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-liberation, hicolor-icon-theme")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
