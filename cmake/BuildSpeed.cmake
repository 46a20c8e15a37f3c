# Build time. Three measures, each of which can be switched off on the command line:
#
#   TARVELO_UNITY_BUILD   the libraries and the programs compile their sources in chunks of
#                         TARVELO_UNITY_BATCH_SIZE, so Qt's headers are parsed once a chunk
#                         instead of once a file (tests, benchmarks and fuzz targets stay apart:
#                         each of them is one or two files anyway)
#   TARVELO_TEST_PCH      the test programs share a precompiled <QtTest> (see tests/CMakeLists.txt)
#   TARVELO_USE_LLD       lld links, where it is installed: most of a test's build is its link
#   TARVELO_FULL_DEBUG_INFO  off: a build with debug information keeps line tables only (-g1),
#                         enough for a backtrace with files and lines; the types and the local
#                         variables of full information cost a quarter of every compile

option(TARVELO_UNITY_BUILD "Compile the libraries and programs in unity chunks" ON)
set(TARVELO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one unity chunk")
option(TARVELO_TEST_PCH "Precompile the headers every test program includes" ON)
option(TARVELO_USE_LLD "Link with lld where the compiler can use it" ON)
option(TARVELO_FULL_DEBUG_INFO "Full debug information (types, local variables) in debug builds" OFF)

if(NOT TARVELO_FULL_DEBUG_INFO AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endif()

# tarvelo_unity_chunks(ON|OFF): the targets made after this call compile in chunks or not.
macro(tarvelo_unity_chunks state)
    if(TARVELO_UNITY_BUILD AND "${state}")
        set(CMAKE_UNITY_BUILD ON)
        set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TARVELO_UNITY_BATCH_SIZE})
    else()
        set(CMAKE_UNITY_BUILD OFF)
    endif()
endmacro()

if(TARVELO_USE_LLD AND NOT CMAKE_CROSSCOMPILING)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld TARVELO_LLD_WORKS)
    if(TARVELO_LLD_WORKS)
        target_link_options(tarvelo_options INTERFACE -fuse-ld=lld)
    endif()
endif()
