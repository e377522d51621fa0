# The web build (emcmake, preset `web`): what the native build finds as Debian packages is
# set up here under the same target names, so the layer libraries link the same way.
#  - header-only libraries (GLM, nlohmann/json, CLI11, stb, fmt and spdlog in header-only
#    mode) are read from /usr/include with -idirafter, never -I (that would shadow libc++);
#  - Bullet and PCRE2 come from scripts/web-deps (compiled once from Debian's sources);
#  - GL is WebGL 2 through <GLES3/gl3.h>; the window is the page's canvas (WebHost.cpp).
set(DEEPLINE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Bullet and PCRE2 built for wasm by scripts/web-deps")
if(NOT EXISTS "${DEEPLINE_WEB_DEPS}/lib/libpcre2-8.a")
  message(FATAL_ERROR "no wasm Bullet/PCRE2 in ${DEEPLINE_WEB_DEPS}: run scripts/web-deps (make web does)")
endif()

add_compile_options(-fwasm-exceptions -idirafter /usr/include -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)
add_compile_definitions(DEEPLINE_GLES FMT_HEADER_ONLY SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL)

function(deepline_web_interface name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
endfunction()

# Header-only in the web build.
foreach(t glm::glm nlohmann_json::nlohmann_json fmt::fmt spdlog::spdlog CLI11::CLI11)
  deepline_web_interface(${t})
endforeach()
# Sound: Emscripten's own OpenAL (Web Audio underneath; it resumes on the page's first touch).
deepline_web_interface(OpenAL::OpenAL)
target_link_options(OpenAL::OpenAL INTERFACE "-lopenal")
# Nothing to link: GL and the window come from the browser.
deepline_web_interface(PkgConfig::EPOXY)
deepline_web_interface(glfw)

deepline_web_interface(PkgConfig::BULLET)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE "${DEEPLINE_WEB_DEPS}/include/bullet")
target_link_libraries(PkgConfig::BULLET INTERFACE
  "${DEEPLINE_WEB_DEPS}/lib/libBulletDynamics.a" "${DEEPLINE_WEB_DEPS}/lib/libBulletCollision.a"
  "${DEEPLINE_WEB_DEPS}/lib/libLinearMath.a")
deepline_web_interface(PkgConfig::PCRE2)
target_include_directories(PkgConfig::PCRE2 SYSTEM INTERFACE "${DEEPLINE_WEB_DEPS}/include")
target_compile_definitions(PkgConfig::PCRE2 INTERFACE PCRE2_STATIC)
target_link_libraries(PkgConfig::PCRE2 INTERFACE "${DEEPLINE_WEB_DEPS}/lib/libpcre2-8.a")

# GoogleTest from Debian's source copy, for the unit tests run under node.
if(DEEPLINE_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gmock gtest_main)
    target_compile_options(${t} PRIVATE -w -O0)
    if(NOT TARGET GTest::${t})  # newer GoogleTest sources name their aliases themselves
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
endif()
