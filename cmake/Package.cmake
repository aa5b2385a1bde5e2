# The Debian package: `cpack -G DEB` in the build folder writes
# pellamy_<version>_amd64.deb with everything `cmake --install` puts in place
# (the programs, the executables and resources folders as staged, the desktop
# entry, AppStream data, icons, manual page) and the licence texts.

# Licences of everything shipped: the copyright file Debian looks for, and
# the full texts it refers to.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pellamy")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pellamy/licenses"
        RENAME Pellamy.GPL-3)
# The licences of the two npm packages the upscaler and its models come from,
# as those packages ship them.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/packaging/licenses/" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pellamy/licenses")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellamy)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Dravel Studio")
set(CPACK_PACKAGE_CONTACT "Dravel Studio")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play The Neverhood from your own disc, re-made in HD")
set(CPACK_PACKAGE_DESCRIPTION
    "Pellamy plays The Neverhood (1996) from the player's own game CD, its folder\n"
    "or a disc image (ISO, BIN/CUE), through a build of ScummVM, and re-makes the\n"
    "game's backgrounds, characters and videos in high definition on the player's\n"
    "own computer with the Real-ESRGAN upscaler. Nothing from the game is shipped\n"
    "and nothing leaves the computer.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link against (the prebuilt upscaler's too),
# found by dpkg-shlibdeps; what is loaded at run time is listed by hand: the
# QML modules of the window, Qt's platform plugins and a Vulkan driver
# (Mesa's CPU one where there is no GPU). Our engine build links SDL2,
# libpng, libjpeg and zlib, which dpkg-shlibdeps finds like the rest.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(PELLAMY_RUNTIME_DEPENDS
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-dialogs qml6-module-qtquick-layouts
    qml6-module-qtquick-shapes qml6-module-qtquick-templates qml6-module-qtquick-window
    qml6-module-qtqml-workerscript qml6-module-qt-labs-folderlistmodel qt6-qpa-plugins
    "mesa-vulkan-drivers | vulkan-icd")
list(JOIN PELLAMY_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
