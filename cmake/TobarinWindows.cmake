# The Windows program and its tests, cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake)
# and run under Wine. tobarin.exe is a static GUI program with a UTF-16 entry (-municode), its
# icon, version and manifest compiled in.
enable_language(RC)
add_subdirectory(src/platform/backends/win32)

set(TOBARIN_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(TOBARIN_ICON ${PROJECT_SOURCE_DIR}/assets/slice.ico)
set(TOBARIN_MANIFEST ${CMAKE_BINARY_DIR}/tobarin.manifest)
configure_file(${PROJECT_SOURCE_DIR}/assets/windows/tobarin.manifest ${TOBARIN_MANIFEST} @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/assets/windows/tobarin.rc.in ${CMAKE_BINARY_DIR}/tobarin.rc @ONLY)
set_property(SOURCE ${CMAKE_BINARY_DIR}/tobarin.rc APPEND PROPERTY OBJECT_DEPENDS ${TOBARIN_MANIFEST} ${TOBARIN_ICON})

add_executable(tobarin WIN32 src/main.cpp ${TOBARIN_WIN32_ENTRY} ${CMAKE_BINARY_DIR}/tobarin.rc)
# main.cpp stays the same file on every system; here its main is what wWinMain calls.
set_property(SOURCE src/main.cpp APPEND PROPERTY COMPILE_DEFINITIONS main=tobarinMain)
target_compile_definitions(tobarin PRIVATE TOBARIN_VERSION="${PROJECT_VERSION}")
target_link_options(tobarin PRIVATE -municode)
target_link_libraries(tobarin PRIVATE tobarin_forms tobarin_platform_win32)

add_subdirectory(tests/win32)
