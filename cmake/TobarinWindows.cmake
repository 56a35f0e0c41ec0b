# The Windows program, its release files and its tests, cross-built with mingw-w64
# (cmake/mingw-w64-x86_64.cmake) and run under Wine. tobarin.exe is a static GUI program with a
# UTF-16 entry (-municode), its icon, version and manifest compiled in.
enable_language(RC)
add_subdirectory(src/platform/backends/win32)

set(TOBARIN_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)

# The program's icon, the swim ring at every size Windows shows, drawn at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TOBARIN_ICON ${CMAKE_BINARY_DIR}/tobarin.ico)
add_custom_command(
  OUTPUT ${TOBARIN_ICON}
  COMMAND Python3::Interpreter -B ${PROJECT_SOURCE_DIR}/tools/make_windows_icon.py ${TOBARIN_ICON}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_windows_icon.py ${PROJECT_SOURCE_DIR}/tools/make_pictures.py
  COMMENT "Drawing the program's icon"
  VERBATIM)
# One target makes the icon; the program and the installer wait for it (a command output named
# by two targets would be made twice at once).
add_custom_target(tobarin_icon DEPENDS ${TOBARIN_ICON})
set(TOBARIN_MANIFEST ${CMAKE_BINARY_DIR}/tobarin.manifest)
configure_file(${PROJECT_SOURCE_DIR}/assets/windows/tobarin.manifest ${TOBARIN_MANIFEST} @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/assets/windows/tobarin.rc.in ${CMAKE_BINARY_DIR}/tobarin.rc @ONLY)
set_property(SOURCE ${CMAKE_BINARY_DIR}/tobarin.rc APPEND PROPERTY OBJECT_DEPENDS ${TOBARIN_MANIFEST} ${TOBARIN_ICON})

add_executable(tobarin WIN32 src/main.cpp ${TOBARIN_WIN32_ENTRY} ${CMAKE_BINARY_DIR}/tobarin.rc)
add_dependencies(tobarin tobarin_icon)
# main.cpp stays the same file on every system; here its main is what wWinMain calls.
set_property(SOURCE src/main.cpp APPEND PROPERTY COMPILE_DEFINITIONS main=tobarinMain)
target_compile_definitions(tobarin PRIVATE TOBARIN_VERSION="${PROJECT_VERSION}")
target_link_options(tobarin PRIVATE -municode)
target_link_libraries(tobarin PRIVATE tobarin_forms tobarin_platform_win32)

# The program as it ships: stripped, its debug information in tobarin.exe.debug beside it, which
# a debugger finds through the program's debug link.
find_program(TOBARIN_OBJCOPY NAMES x86_64-w64-mingw32-objcopy REQUIRED)
add_custom_command(TARGET tobarin POST_BUILD
  COMMAND ${TOBARIN_OBJCOPY} --only-keep-debug tobarin.exe tobarin.exe.debug
  COMMAND ${TOBARIN_OBJCOPY} --strip-all --add-gnu-debuglink=tobarin.exe.debug tobarin.exe
  WORKING_DIRECTORY $<TARGET_FILE_DIR:tobarin>
  COMMENT "Stripping tobarin.exe into tobarin.exe.debug"
  VERBATIM)

# The release: a zip with the program, its read-me and its licence in a folder of their own, and
# an installer (wixl, from Debian's msitools) with the same three files.
set(TOBARIN_RELEASE_NAME tobarin-${PROJECT_VERSION})
set(TOBARIN_RELEASE_DIR ${CMAKE_BINARY_DIR}/release/${TOBARIN_RELEASE_NAME})
set(TOBARIN_ZIP ${CMAKE_BINARY_DIR}/${TOBARIN_RELEASE_NAME}-windows-x64.zip)
set(TOBARIN_MSI ${CMAKE_BINARY_DIR}/${TOBARIN_RELEASE_NAME}-x64.msi)
set(TOBARIN_EXE ${CMAKE_BINARY_DIR}/tobarin.exe)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${TOBARIN_RELEASE_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${TOBARIN_RELEASE_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tobarin.wxs.in ${CMAKE_BINARY_DIR}/tobarin.wxs @ONLY)

add_custom_command(
  OUTPUT ${TOBARIN_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy ${TOBARIN_EXE} ${TOBARIN_RELEASE_DIR}/tobarin.exe
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TOBARIN_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${TOBARIN_ZIP} --format=zip ${TOBARIN_RELEASE_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/release
  DEPENDS tobarin ${TOBARIN_RELEASE_DIR}/README.txt ${TOBARIN_RELEASE_DIR}/LICENSE.txt
  COMMENT "Packing ${TOBARIN_RELEASE_NAME}-windows-x64.zip"
  VERBATIM)
add_custom_target(tobarin_zip ALL DEPENDS ${TOBARIN_ZIP})

find_program(TOBARIN_WIXL wixl REQUIRED)
add_custom_command(
  OUTPUT ${TOBARIN_MSI}
  COMMAND ${TOBARIN_WIXL} --arch x64 -o ${TOBARIN_MSI} tobarin.wxs
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS tobarin ${CMAKE_BINARY_DIR}/tobarin.wxs ${TOBARIN_RELEASE_DIR}/README.txt ${TOBARIN_RELEASE_DIR}/LICENSE.txt
  COMMENT "Building ${TOBARIN_RELEASE_NAME}-x64.msi"
  VERBATIM)
add_custom_target(tobarin_msi ALL DEPENDS ${TOBARIN_MSI})
# The program and both release files, in one goal (make builds goals given side by side at once).
add_custom_target(tobarin_release DEPENDS tobarin_zip tobarin_msi)

add_subdirectory(tests/win32)

# The release files as they leave the build (the installed game is tested under Wine).
add_test(NAME release.windows_files
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_windows_release.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})
set_tests_properties(release.windows_files PROPERTIES LABELS release TIMEOUT 60)
