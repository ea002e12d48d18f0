# Installation beside the programs (desktop entry, icon, AppStream metadata, manual pages, the
# copyright and changelog files) and the Debian package made by CPack from it. Included by the
# top-level CMakeLists.txt after the programs' targets exist.
include(GNUInstallDirs)

set(TARNEL_APPSTREAM_ID io.github.tarnel.tarnel)
set(TARNEL_PACKAGE_CONTACT "tarnel developers <tarnel-dev@tarnel.invalid>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

# Directories made by an install are world-readable whatever the umask (a package needs 0755).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_build_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The desktop entry keeps the program's name: the window reports "tarnel" as its class (X11) and
# application id (Wayland), which is how a desktop ties the window to this entry and its icon.
install(FILES ${packaging_dir}/tarnel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/tarnel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${packaging_dir}/${TARNEL_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${packaging_dir}/tarnel.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tarnel)

# tarnel_install_gzipped(FILE DESTINATION NAME): installs FILE compressed as NAME.gz. gzip runs at
# install time, so an install never ships a stale copy; -9n as Debian wants (best compression,
# no name or time stamp, so the same page gives the same bytes).
function(tarnel_install_gzipped file destination name)
    set(gz ${packaging_build_dir}/gz/${name}.gz)
    install(CODE "
        file(MAKE_DIRECTORY \"${packaging_build_dir}/gz\")
        execute_process(COMMAND gzip -9n -c \"${file}\" OUTPUT_FILE \"${gz}\"
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR \"gzip ${file} failed: \${status}\")
        endif()
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE FILE
             FILES \"${gz}\")
    ")
endfunction()

foreach(page tarnel.1 tarnel-camsim.1)
    configure_file(${packaging_dir}/${page}.in ${packaging_build_dir}/${page} @ONLY)
    tarnel_install_gzipped(${packaging_build_dir}/${page} ${CMAKE_INSTALL_MANDIR}/man1 ${page})
endforeach()
# A version without a Debian revision makes a native package, whose changelog is changelog.gz.
tarnel_install_gzipped(${packaging_dir}/changelog ${CMAKE_INSTALL_DOCDIR} changelog)

# ---- Debian package (cpack -G DEB) -------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR "tarnel developers")
set(CPACK_PACKAGE_CONTACT "${TARNEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control tool for the VZ-701R-HB industrial camera")
# The long text below the synopsis above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tarnel finds a Brenlow VZ-701R-HB camera (25 megapixels, VITA25K sensor,
Camera Link) on one of the machine's serial ports and controls it over the
camera's line-based command protocol. It reads the camera's configuration
back, edits it on tab pages, loads and saves the camera's configuration
sets, sends raw commands and moves defective-pixel maps between CSV files
and the camera. It never handles image data.

tarnel-camsim serves a simulated camera on a pseudo-terminal, for trying the
tool without hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps finds the libraries the programs link (Qt, libc, libstdc++).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The build carries debug information; the package ships stripped programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
