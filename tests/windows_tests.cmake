# The tests the Windows build runs under Wine (ctest's emulator: scripts/wine-run.sh), one line
# each as in the folders' own lists: those whose code is the same on both systems or has a
# Windows twin. The others need a pseudo-terminal, ser2net or the Camera Link test library,
# which are Linux's; the Windows program's end-to-end checks against the pty camera run from the
# Linux build (windows/).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh --qtest)

tarnel_test(tst_port_name SOURCES serial/tst_port_name.cpp LIBS tarnel_core)
tarnel_test(tst_wake_pipe SOURCES serial/tst_wake_pipe.cpp LIBS tarnel_core)
tarnel_test(tst_telnet_codec SOURCES serial/tst_telnet_codec.cpp LIBS tarnel_core)
tarnel_test(tst_csv_map SOURCES defectmap/tst_csv_map.cpp LIBS tarnel_core)
tarnel_test(tst_map_stats SOURCES defectmap/tst_map_stats.cpp LIBS tarnel_core)
tarnel_test(tst_exposure SOURCES engine/tst_exposure.cpp LIBS tarnel_core)
tarnel_test(tst_region_rule SOURCES engine/tst_region_rule.cpp LIBS tarnel_core)
tarnel_test(tst_settings SOURCES engine/tst_settings.cpp LIBS tarnel_core)
tarnel_test(tst_templates SOURCES res/tst_templates.cpp LIBS tarnel_core)
# The Main page in the Windows dialog font (Wine's Tahoma), also on a screen scaled by 1.5: texts
# whole, the preview clear of the controls.
tarnel_test(tst_main_page SOURCES pages/tst_main_page.cpp LIBS tarnel_ui)
add_test(NAME tst_main_page_scale150
         COMMAND tst_main_page textsFitTheirControls controlsKeepClearOfEachOtherAndThePreview)
tarnel_test_environment(tst_main_page_scale150 QT_SCALE_FACTOR=1.5)
# The engine against the simulated camera on "sim:" (tests/rig_cameras_win32.h).
tarnel_test(tst_commands SOURCES engine/tst_commands.cpp LIBS tarnel_core tarnel_sim)
tarnel_test(tst_reply SOURCES engine/tst_reply.cpp LIBS tarnel_core tarnel_sim)
tarnel_test(tst_gating SOURCES engine/tst_gating.cpp LIBS tarnel_core tarnel_sim)
tarnel_test(tst_worker SOURCES engine/tst_worker.cpp LIBS tarnel_core tarnel_sim)
tarnel_test(tst_closing SOURCES engine/tst_closing.cpp LIBS tarnel_core tarnel_sim)
tarnel_test(tst_transfer_progress SOURCES engine/tst_transfer_progress.cpp LIBS tarnel_core tarnel_sim)
tarnel_test(tst_frame_rate SOURCES engine/tst_frame_rate.cpp LIBS tarnel_core tarnel_sim)
tarnel_test(tst_reading_history SOURCES engine/tst_reading_history.cpp LIBS tarnel_core)
# Under German, whose ANSI code page (1252) is not UTF-8 and holds no Cyrillic.
tarnel_test(tst_console_text SOURCES base/tst_console_text.cpp LIBS tarnel_core)
tarnel_test_environment(tst_console_text LC_ALL=de_DE.UTF-8)
# Where the program's DLLs and Qt plugins come from (Windows only).
tarnel_test(tst_library_search SOURCES app/tst_library_search_win32.cpp LIBS tarnel_ui)
# The window's map load started where its user may not write (an installed program in its own
# folder), as nobody (wine-run.sh --user: root's Wine writes everywhere) from a folder of root's
# that nobody may write; offscreen (Wine hands on QT_ variables only as WINEQT_).
tarnel_test(tst_isp_page SOURCES pages/tst_isp_page.cpp LIBS tarnel_ui)
set_tests_properties(tst_isp_page PROPERTIES DISABLED TRUE)  # the rest needs a display
set(read_only ${CMAKE_BINARY_DIR}/read-only)
file(MAKE_DIRECTORY ${read_only})
file(CHMOD ${read_only} DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
add_test(NAME tst_isp_page_read_only
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh --user --qtest $<TARGET_FILE:tst_isp_page>
                 loadCsvWhereTheCurrentFolderTakesNoFiles)
tarnel_test_environment(tst_isp_page_read_only WINEQT_QPA_PLATFORM=offscreen
                        TARNEL_TEST_READ_ONLY_FOLDER=Z:${read_only})
set_tests_properties(tst_isp_page_read_only PROPERTIES SKIP_RETURN_CODE 77)
# Not run here: windows_e2e.sh runs it (case quiet) on a COM port mapped to a silent camera.
add_executable(tst_com_port_wait serial/tst_com_port_wait.cpp)
target_link_libraries(tst_com_port_wait PRIVATE tarnel_core Qt6::Test)
target_include_directories(tst_com_port_wait PRIVATE ${CMAKE_SOURCE_DIR}/tests)
