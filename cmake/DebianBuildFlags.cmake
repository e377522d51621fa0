# The Debian package's compiler and linker flags: what `dpkg-buildflags` gives a package build with
# every hardening feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all; on Debian 12: format checks,
# fortified functions, the stack protector, read-only relocations bound at start-up, PIE), and its
# -O2, placed before the build type's own flags (the package preset's are only -DNDEBUG). Its -ffile-prefix-map (run from the source tree) keeps the
# source path out of the binary. Its -g is left out: the package ships stripped, with no debug
# symbols package, and debug information would only cost compile time.
if(NOT DEEPLINE_DPKG_BUILDFLAGS)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(var CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${var}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE dpkg_${var} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "(^| )-g( |$)" " " dpkg_${var} "${dpkg_${var}}")
endforeach()
# Normal variables over the cache's: the flags are added once per configure, never piled up.
set(CMAKE_C_FLAGS "${CMAKE_C_FLAGS} ${dpkg_CPPFLAGS} ${dpkg_CFLAGS}")
set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS}")
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${dpkg_LDFLAGS}")
message(STATUS "dpkg-buildflags: ${CMAKE_CXX_FLAGS} | ${CMAKE_EXE_LINKER_FLAGS}")
