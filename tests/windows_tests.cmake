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
