# Sanitizer and fuzzing builds. Both act through tarvelo_options, which every target of ours
# links, so a static library and the executable that uses it are built alike.
#
#   -DTARVELO_SANITIZE=address,undefined   every target instrumented; a leak or undefined
#                                          behaviour ends the process with an error
#   -DTARVELO_FUZZ=ON                      (clang only) the fuzz/ targets, with address and
#                                          undefined sanitizers and coverage for libFuzzer

set(TARVELO_SANITIZE "" CACHE STRING
    "Comma-separated sanitizers for every target (for example address,undefined)")
option(TARVELO_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(TARVELO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TARVELO_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    if(NOT TARVELO_SANITIZE)
        set(TARVELO_SANITIZE "address,undefined")
    endif()
endif()

if(TARVELO_SANITIZE)
    string(REPLACE "," ";" tarvelo_sanitizer_list "${TARVELO_SANITIZE}")
    target_compile_options(tarvelo_options INTERFACE
        -fsanitize=${TARVELO_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(tarvelo_options INTERFACE -fsanitize=${TARVELO_SANITIZE})
    # These builds look for faults at run time. Instrumented code makes GCC's flow warnings
    # (-Warray-bounds on Qt's own headers) misfire, so warnings stay warnings here; the
    # normal build is the one that holds the code to them.
    target_compile_options(tarvelo_options INTERFACE -Wno-error)
    # Undefined behaviour is only reported and run past by default: make it fail the test.
    if("undefined" IN_LIST tarvelo_sanitizer_list)
        target_compile_options(tarvelo_options INTERFACE -fno-sanitize-recover=undefined)
    endif()
endif()

if(TARVELO_FUZZ)
    # Coverage for the fuzzer in every library a target links; the fuzz targets themselves
    # link libFuzzer's main (fuzz/CMakeLists.txt).
    target_compile_options(tarvelo_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Tests that the net is live: a probe commits each fault the chosen sanitizers look for, and
# the test passes only when the report names it and the process does not go on. Added once
# the whole project is read, when CTest is known.
function(tarvelo_add_sanitizer_probes)
    if(NOT TARVELO_SANITIZE OR NOT BUILD_TESTING)
        return()
    endif()
    string(REPLACE "," ";" sanitizers "${TARVELO_SANITIZE}")
    add_executable(sanitizer_probe ${PROJECT_SOURCE_DIR}/cmake/sanitizer_probe.cpp)
    target_link_libraries(sanitizer_probe PRIVATE tarvelo_options)
    set(reports_heap "AddressSanitizer: heap-buffer-overflow")
    set(reports_leak "LeakSanitizer: detected memory leaks")
    set(reports_undefined "runtime error: signed integer overflow")
    foreach(fault heap leak undefined)
        if((fault STREQUAL "undefined" AND "undefined" IN_LIST sanitizers) OR
           (NOT fault STREQUAL "undefined" AND "address" IN_LIST sanitizers))
            add_test(NAME sanitizer_reports_${fault} COMMAND sanitizer_probe ${fault})
            set_tests_properties(sanitizer_reports_${fault} PROPERTIES
                ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1"
                PASS_REGULAR_EXPRESSION "${reports_${fault}}"
                FAIL_REGULAR_EXPRESSION "probe survived")
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvelo_add_sanitizer_probes)
