# Included by the main build when TARNEL_FUZZ_DIR names the clang fuzz build: each target runs
# for TARNEL_FUZZ_SECONDS as the test of its name, from its checked-in seeds plus the corpus it
# grew in earlier runs (kept in this build). A crash, a sanitizer report or a broken property
# fails the test and leaves the input in fuzz-artifacts/. The runs are serial: two fuzzers
# beside the pty tests would take the cores their time-outs count on.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts)
file(MAKE_DIRECTORY ${artifacts})
foreach(target ${TARNEL_FUZZ_TARGETS})
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${target})
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${target}
             COMMAND ${TARNEL_FUZZ_DIR}/${target} -max_total_time=${TARNEL_FUZZ_SECONDS}
                     -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
                     -artifact_prefix=${artifacts}/${target}- ${corpus}
                     ${CMAKE_CURRENT_LIST_DIR}/seeds/${target})
    math(EXPR limit "${TARNEL_FUZZ_SECONDS} * 4 + 60")
    set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE TIMEOUT ${limit})
endforeach()
