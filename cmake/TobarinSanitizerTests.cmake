# With the sanitizers on, every test runs with their options and the leak suppressions of
# tools/lsan.supp as its own environment, so that a plain ctest in the build folder applies them as
# tools/test.sh --sanitize does. The tests gtest_discover_tests finds exist only when CTest runs,
# so each test folder gets a script, run by CTest after that folder's tests are known, that sets
# the environment on the tests of each of its targets.
set(TOBARIN_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(tobarin_sanitizer_environment dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(binary DIRECTORY ${dir} PROPERTY BINARY_DIR)
  set(script "")
  foreach(target ${targets})
    string(APPEND script
      "if(DEFINED ${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${TOBARIN_SANITIZER_ENVIRONMENT}\")\n"
      "endif()\n")
  endforeach()
  file(WRITE ${binary}/sanitizer_environment.cmake "${script}")
  set_property(DIRECTORY ${dir} APPEND PROPERTY TEST_INCLUDE_FILES ${binary}/sanitizer_environment.cmake)
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    tobarin_sanitizer_environment(${subdirectory})
  endforeach()
endfunction()
