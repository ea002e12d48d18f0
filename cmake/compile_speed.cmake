# Two things that keep a build from parsing Qt's headers again and again.
#
# ccache: where it is installed every compile goes through it. Paths under the source folder are
# hashed relative to it (CCACHE_BASEDIR) and the working folder is left out of the hash, so a
# fresh clone in another folder, or a second build folder, finds what an earlier build compiled.
# The sloppiness is what ccache asks for to cache compiles that use a precompiled header.
#
# Precompiled headers: one for the Widgets-free targets (the C++ library and Qt Core) and one for
# the targets with widgets (the same and Qt Widgets), each built once and shared by every target
# of its kind. A target reuses a header only where its compile flags and the macros the headers
# test are the same, so Qt Test's per-target source and build folder macros are taken off (no
# test looks its data up with QFINDTESTDATA); a header that does not fit is ignored by the
# compiler, which then reads the headers as usual (-Winvalid-pch says so).

option(TARNEL_CCACHE "Compile through ccache where it is installed" ON)
option(TARNEL_PCH "Share precompiled headers between targets" ON)

# Call before the first target is made. TARNEL_SOURCE_ROOT, where set, is the folder paths are
# hashed relative to (the repository, for a project in one of its folders).
macro(tarnel_compiler_cache)
    if(NOT TARNEL_SOURCE_ROOT)
        set(TARNEL_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
    endif()
    find_program(TARNEL_CCACHE_PROGRAM ccache)
    if(TARNEL_CCACHE AND TARNEL_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
        set(CMAKE_CXX_COMPILER_LAUNCHER
            ${CMAKE_COMMAND} -E env "CCACHE_BASEDIR=${TARNEL_SOURCE_ROOT}" CCACHE_NOHASHDIR=1
            "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
            ${TARNEL_CCACHE_PROGRAM})
    endif()
endmacro()

# Drops Qt Test's QT_TESTCASE_BUILDDIR/SOURCEDIR: absolute per-target paths that would make every
# test's compile differ from the shared header's and from a clone's elsewhere.
function(tarnel_test_macros_off)
    if(TARGET Qt6::Test)
        get_target_property(defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
        list(FILTER defs EXCLUDE REGEX "^QT_TESTCASE_")
        set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${defs}")
    endif()
endfunction()

set(TARNEL_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstring> <functional>
    <map> <memory> <mutex> <optional> <string> <thread> <vector>)

function(tarnel_all_targets var dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        tarnel_all_targets(sub_targets ${sub})
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${var} ${targets} PARENT_SCOPE)
endfunction()

# Call after every target is made: tarnel_core and tarnel_ui build the two headers, every other
# target that links either reuses the one that fits it.
function(tarnel_share_precompiled_headers)
    if(NOT TARNEL_PCH)
        return()
    endif()
    target_precompile_headers(tarnel_core PRIVATE ${TARNEL_PCH_STD} <QtCore/QtCore>)
    target_precompile_headers(tarnel_ui PRIVATE ${TARNEL_PCH_STD} <QtCore/QtCore>
                              <QtWidgets/QtWidgets>)
    tarnel_all_targets(targets ${CMAKE_SOURCE_DIR})
    foreach(target ${targets})
        if(target STREQUAL tarnel_core OR target STREQUAL tarnel_ui)
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
            continue()
        endif()
        get_target_property(libs ${target} LINK_LIBRARIES)
        if("tarnel_ui" IN_LIST libs)
            target_precompile_headers(${target} REUSE_FROM tarnel_ui)
        elseif("tarnel_core" IN_LIST libs OR "tarnel_sim" IN_LIST libs)
            target_precompile_headers(${target} REUSE_FROM tarnel_core)
        endif()
    endforeach()
endfunction()
