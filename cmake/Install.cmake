# Installation to an FHS prefix and the Debian package.
#   cmake --install build/default --prefix /usr/local
#   PREFIX/bin/deepline                              the game (PREFIX/games/deepline in the package); it
#                                                    finds its assets at ../share/deepline/assets
#   PREFIX/share/deepline/assets/                    scenes, templates, materials, settings assets
#   PREFIX/share/applications/deepline.desktop       the menu entry
#   PREFIX/share/metainfo/invalid.example.deepline.metainfo.xml   the software centre's entry
#   PREFIX/share/icons/hicolor/NxN/apps/deepline.png the icon, 16 to 256 px (made by tools/make_icon.py)
#   PREFIX/share/doc/deepline/copyright              the licence, machine-readable (packaging/copyright)
#   PREFIX/share/doc/deepline/changelog.gz           the release history (packaging/changelog)
#   PREFIX/share/man/man6/deepline.6.gz              the manual page
#   PREFIX/share/lintian/overrides/deepline          lintian's false positives, each with its reason
#                                                    (in the package only)
include(GNUInstallDirs)

# The release history is the one place of the release date; its latest entry must be this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^deepline \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is not 'deepline (VERSION) ...': ${changelog_head}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the latest entry is version ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(DEEPLINE_RELEASE_DATE "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    if(month LESS 10)
      set(month 0${month})
    endif()
    if(day LESS 10)
      set(day 0${day})
    endif()
    set(DEEPLINE_RELEASE_DATE ${year}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT DEEPLINE_RELEASE_DATE MATCHES "^[0-9]+-[01][0-9]-[0-3][0-9]$")
  message(FATAL_ERROR "packaging/changelog: the latest entry has no trailer line ' -- NAME <MAIL>  DATE'")
endif()

# The game goes to bin/ in a plain install and to games/ in the Debian package (policy's place for
# games); cpack sets DEEPLINE_INSTALL_BINDIR for its own install step (CPACK_CUSTOM_INSTALL_VARIABLES
# below). Both sit beside share/, so the binary finds its assets the same way from either.
install(CODE "if(NOT DEFINED DEEPLINE_INSTALL_BINDIR)\n  set(DEEPLINE_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})\nendif()")
install(TARGETS deepline RUNTIME DESTINATION "\${DEEPLINE_INSTALL_BINDIR}")
# A stripped install also drops the compiler's .comment and .note sections, as Debian's own tools do.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${DEEPLINE_INSTALL_BINDIR}/deepline\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
# The generated WAVs are the encoder's input; the clips play their .ogg copies.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/deepline/assets
        PATTERN "*.wav" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/deepline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/deepline.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/invalid.example.deepline.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/invalid.example.deepline.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/deepline-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME deepline.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# lintian's override file is the package's alone: a plain install into a prefix has no use for it.
install(CODE "if(DEEPLINE_DEBIAN_PACKAGE)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\" TYPE FILE
       RENAME deepline FILES \"${CMAKE_SOURCE_DIR}/packaging/lintian-overrides\")
endif()")

# The manual page and the changelog, compressed at build time as Debian wants them (gzip -9, no name
# or time stamp, so the same text gives the same bytes).
configure_file(${CMAKE_SOURCE_DIR}/packaging/deepline.6.in ${CMAKE_BINARY_DIR}/packaging/deepline.6 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(gzipped)
foreach(pair "${CMAKE_BINARY_DIR}/packaging/deepline.6|deepline.6.gz"
             "${CMAKE_SOURCE_DIR}/packaging/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 src)
  list(GET pair 1 out)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${out}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${src} > ${CMAKE_BINARY_DIR}/packaging/${out}
    DEPENDS ${src} COMMENT "Compressing ${out}" VERBATIM)
  list(APPEND gzipped ${CMAKE_BINARY_DIR}/packaging/${out})
endforeach()
add_custom_target(deepline_install_docs ALL DEPENDS ${gzipped})
install(FILES ${CMAKE_BINARY_DIR}/packaging/deepline.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack (in a build of the game alone: `make package`) writes deepline_VERSION_ARCH.deb. The shared
# libraries it links are found by dpkg-shlibdeps. Named here: the font, read at run time, and the GL
# and EGL dispatch libraries, which libepoxy and GLFW open at run time (so no linked library shows
# them); the drivers behind those are only recommended, since a headless race draws nothing.
set(DEEPLINE_MAINTAINER "The Deepline developers <deepline@example.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME deepline)
set(CPACK_PACKAGE_VENDOR "The Deepline developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drill racing game: draw your drill, beat the bot to the bottom")
# The extended description as dpkg shows it: lines of at most 80 characters, an empty line
# between paragraphs (CPack adds the leading space and writes the empty line as " .").
set(CPACK_PACKAGE_DESCRIPTION "Two drill vehicles race down through a slice of diggable ground. You
shape your drills by drawing a stroke on the panel at the bottom of the
screen; a bot draws its own and keeps changing it. Crates and rocks stop or
shatter under the drills, diamonds give a short boost, and the first vehicle
across the finish line wins the level.

There are twelve levels; after the last one the game starts again at the
first while the count goes on. It plays in a window with the mouse, or
headless, where a race plan draws the strokes and the result is printed.")
set(CPACK_PACKAGE_CONTACT "${DEEPLINE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_CUSTOM_INSTALL_VARIABLES "DEEPLINE_INSTALL_BINDIR=games" "DEEPLINE_DEBIAN_PACKAGE=ON")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libegl-mesa0")
include(CPack)
