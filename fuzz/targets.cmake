# The fuzz targets: fuzz/<name>.cpp, seeds in fuzz/seeds/<name>/. Shared by the clang build
# (fuzz/CMakeLists.txt) and the main build, which runs them as tests.
set(TARNEL_FUZZ_TARGETS fuzz_csv_import fuzz_srecord_line fuzz_srecord_file fuzz_reply
    fuzz_telnet_codec)
