# Installation to an FHS prefix and the Debian package.
#   cmake --install build/default --prefix /usr/local
#   PREFIX/bin/deepline                              the game; it finds its assets at ../share/deepline/assets
#   PREFIX/share/deepline/assets/                    scenes, templates, materials, settings assets
#   PREFIX/share/applications/deepline.desktop       the menu entry
#   PREFIX/share/icons/hicolor/NxN/apps/deepline.png the icon (made by tools/make_icon.py)
#   PREFIX/share/doc/deepline/copyright              the licence
#   PREFIX/share/man/man6/deepline.6                 the manual page
include(GNUInstallDirs)

install(TARGETS deepline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The generated WAVs are the encoder's input; the clips play their .ogg copies.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/deepline/assets
        PATTERN "*.wav" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/deepline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/deepline-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME deepline.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
configure_file(${CMAKE_SOURCE_DIR}/packaging/deepline.6.in ${CMAKE_BINARY_DIR}/deepline.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/deepline.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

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
set(CPACK_PACKAGE_DESCRIPTION "Two drill vehicles race down through a slice of diggable ground. \
You shape your drills by drawing a stroke and a bot draws its own. Obstacles stop or shatter, \
diamonds boost, and the first vehicle across the finish line wins.")
set(CPACK_PACKAGE_CONTACT "${DEEPLINE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libegl-mesa0")
include(CPack)
