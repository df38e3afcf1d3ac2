# One static library per layer of src/. Every layer sees its own headers and those of the layers
# it links, through a staging folder of its own that holds one link to its source folder: a file
# that includes a header of a higher layer therefore fails to build.
#
#   harlune_add_layer(<name> <folder under src> [DEPENDS <layer targets>...] [LIBRARIES <libs>...])

set(HARLUNE_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# Precompiled headers. Every source of the tree parses the framework's module headers (and every
# test source GoogleTest's) before its own few hundred lines: measured on one test source, about
# 10 s of its 17 s release compile and 6 s of its 29 s instrumented one. The layers' libraries
# share one precompiled header, made for the lowest layer, and the test programs another, made
# for the first of them: a header precompiled for position-independent code (a library) cannot
# serve a position-independent executable. A build with -DHARLUNE_PRECOMPILED_HEADERS=OFF checks
# that every file includes what it uses.
option(HARLUNE_PRECOMPILED_HEADERS "Precompile the framework's and GoogleTest's headers" ON)
set(HARLUNE_PRECOMPILED
    <juce_audio_utils/juce_audio_utils.h> <juce_cryptography/juce_cryptography.h> <juce_dsp/juce_dsp.h>
    <juce_gui_extra/juce_gui_extra.h>
    <algorithm> <array> <atomic> <cmath> <cstdint> <functional> <map> <memory> <optional> <set> <vector>)

# Gives the target the precompiled header of its kind ("library" or "tests"): the first target of
# a kind makes it, the others use that one.
function(harlune_precompile_headers target kind)
    if(NOT HARLUNE_PRECOMPILED_HEADERS)
        return()
    endif()
    if(HARLUNE_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fpch-preprocess)   # see HarluneCcache.cmake
    endif()
    get_property(owner GLOBAL PROPERTY HARLUNE_PRECOMPILED_OWNER_${kind})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
        return()
    endif()
    set(headers ${HARLUNE_PRECOMPILED})
    if(kind STREQUAL "tests")
        list(APPEND headers <gmock/gmock.h> <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY HARLUNE_PRECOMPILED_OWNER_${kind} ${target})
endfunction()

function(harlune_add_layer name folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;LIBRARIES" ${ARGN})

    set(source_dir "${CMAKE_SOURCE_DIR}/src/${folder}")
    set(stage_dir "${CMAKE_BINARY_DIR}/stage/${name}")
    get_filename_component(link_parent "${stage_dir}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${link_parent}")
    if(NOT EXISTS "${stage_dir}/${folder}")
        file(CREATE_LINK "${source_dir}" "${stage_dir}/${folder}" SYMBOLIC)
    endif()

    # A layer may keep closely knit parts in subfolders (session/intake/); a subfolder that is a
    # layer of its own (ui/ holds several) is not under any layer's folder.
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${source_dir}/*.cpp")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${source_dir}/*.h")
    if(sources)
        add_library(${name} STATIC ${sources} ${headers})
        target_include_directories(${name} PUBLIC "${stage_dir}")
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBRARIES})
        target_compile_options(${name} PRIVATE ${HARLUNE_WARNINGS})
        harlune_precompile_headers(${name} library)
    else()
        # A layer that has only headers so far.
        add_library(${name} INTERFACE ${headers})
        target_include_directories(${name} INTERFACE "${stage_dir}")
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} ${ARG_LIBRARIES})
    endif()
endfunction()

# One test executable per layer, from the .cpp files of tests/<folder> and its subfolders (but
# window/, whose tests need a display and run in the window test program), with the shared main.
# THREADED marks a layer whose code runs on more than one thread: only those test programs are
# built in the ThreadSanitizer build, where they all belong to the target harlune_threaded_tests.
#
#   harlune_add_layer_tests(<layer target> <folder under tests> [THREADED] [LIBRARIES <libs>...])
function(harlune_add_layer_tests layer folder)
    cmake_parse_arguments(ARG "THREADED" "" "LIBRARIES" ${ARGN})
    if(HARLUNE_SANITIZE_THREAD AND NOT ARG_THREADED)
        return()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    list(FILTER sources EXCLUDE REGEX "/window/")
    if(NOT sources)
        return()
    endif()
    string(REPLACE "/" "_" test_name "${folder}")
    set(target "tests_${test_name}")
    add_executable(${target} ${sources})
    if(ARG_THREADED)
        if(NOT TARGET harlune_threaded_tests)
            add_custom_target(harlune_threaded_tests)
        endif()
        add_dependencies(harlune_threaded_tests ${target})
    endif()
    target_link_libraries(${target} PRIVATE ${layer} harlune_test_support ${ARG_LIBRARIES})
    target_compile_options(${target} PRIVATE ${HARLUNE_WARNINGS})
    harlune_precompile_headers(${target} tests)
    # Without a display. The framework takes an empty or missing DISPLAY for :0, where another
    # run's Xvfb may be (and end under the test): a name that is no display keeps it away.
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "DISPLAY=:none" LABELS "${test_name}")
endfunction()
