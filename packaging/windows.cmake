# The Windows installation: one folder that runs on a clean Windows machine (the program, the Qt
# libraries and plugins it loads, and the compiler's runtime libraries), a ZIP of it, and an
# installer with a Start-menu entry and an uninstaller (cpack -G NSIS, Debian's nsis). Included
# by the top-level CMakeLists.txt on Windows after the program's target exists.

# The window (tarnel.exe) and its console twin for the command line (tarnel.com), side by side.
install(TARGETS tarnel tarnel-console RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        DESTINATION .)
# Qt looks for plugins in folders beside the program.
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

# mingw-w64's runtime: the C++ library, the unwinder and the threads library every program
# built with it loads. The compiler knows where its own copies are.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    get_filename_component(path "${path}" REALPATH)
    list(APPEND TARNEL_RUNTIME_DLLS "${path}")
endforeach()
install(FILES ${TARNEL_RUNTIME_DLLS} DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION . RENAME copyright.txt)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR "Brenlow Corporation")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control tool for the VZ-701R-HB industrial camera")
set(CPACK_PACKAGE_FILE_NAME tarnel-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY tarnel)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/copyright)
# The Start-menu entry: program name, then the entry's text. The programs lie in the
# installation's top folder, not in bin\ where the entries would point by default.
set(CPACK_PACKAGE_EXECUTABLES tarnel tarnel)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# A 64-bit installer for a 64-bit program: it writes the 64-bit registry and Program Files, and
# runs where 32-bit programs cannot (Windows without its 32-bit layer, Wine without wine32).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME tarnel)
set(CPACK_NSIS_PACKAGE_NAME tarnel)
# The installer, the uninstaller and the entry in "Apps" show the program's icon.
set(CPACK_NSIS_MUI_ICON ${CMAKE_CURRENT_LIST_DIR}/tarnel.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_CURRENT_LIST_DIR}/tarnel.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME tarnel.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_STRIP_FILES ON)
# The installer is named ...-setup.exe, the ZIP keeps the plain name.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/windows_cpack_options.cmake)
include(CPack)
