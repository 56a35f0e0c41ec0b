# Debian's hardening flags for the Linux build: the flags dpkg-buildflags adds with every hardening
# feature on (stack protector, format checks, _FORTIFY_SOURCE, relro and bindnow), and nothing else
# of its flags, so the build type keeps choosing optimisation and debug information.
# Left out where they do not fit: the sanitizers and the fuzz targets bring their own checks, and
# _FORTIFY_SOURCE needs an optimised build.
option(TOBARIN_HARDENING "Build with the hardening flags of dpkg-buildflags (Linux)" ON)

function(tobarin_hardening_flags kind out)
  foreach(setting +all -all)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting}
                            ${TOBARIN_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags${setting} UNIX_COMMAND "${flags}")
  endforeach()
  list(REMOVE_ITEM flags+all ${flags-all})
  set(${out} ${flags+all} PARENT_SCOPE)
endfunction()

# TOBARIN_HARDENED tells the checks of the package whether this build has the flags.
set(TOBARIN_HARDENED OFF)
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
if(TOBARIN_HARDENING AND NOT WIN32 AND NOT TOBARIN_SANITIZE AND NOT TOBARIN_FUZZ
   AND build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
  find_program(TOBARIN_DPKG_BUILDFLAGS dpkg-buildflags)
  if(TOBARIN_DPKG_BUILDFLAGS)
    tobarin_hardening_flags(CPPFLAGS cpp_flags)
    tobarin_hardening_flags(CXXFLAGS cxx_flags)
    tobarin_hardening_flags(LDFLAGS ld_flags)
    add_compile_options(${cpp_flags} ${cxx_flags})
    add_link_options(${ld_flags})
    set(TOBARIN_HARDENED ON)
    message(STATUS "Hardening flags: ${cpp_flags} ${cxx_flags} ${ld_flags}")
  else()
    message(STATUS "Hardening flags: none (no dpkg-buildflags)")
  endif()
endif()
