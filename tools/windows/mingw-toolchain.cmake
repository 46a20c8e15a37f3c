# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, so std::thread
# and std::mutex work) against the libraries tools/windows/build_sdk.sh puts into the SDK folder.
#
# The SDK folder comes from -DTARVELO_WIN_SDK=<dir>, else from the TARVELO_WIN_SDK environment
# variable, else ~/.cache/tarvelo/win-sdk.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-ranlib CACHE FILEPATH "")

if(NOT TARVELO_WIN_SDK)
    if(DEFINED ENV{TARVELO_WIN_SDK} AND NOT "$ENV{TARVELO_WIN_SDK}" STREQUAL "")
        set(TARVELO_WIN_SDK "$ENV{TARVELO_WIN_SDK}")
    else()
        set(TARVELO_WIN_SDK "$ENV{HOME}/.cache/tarvelo/win-sdk")
    endif()
endif()
# try_compile projects load this file again without the cache: hand the folder on to them.
set(ENV{TARVELO_WIN_SDK} "${TARVELO_WIN_SDK}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVELO_WIN_SDK)

# Each library of the SDK has its own prefix; Debian's mingw packages (zlib) live in /usr/<triplet>.
set(_sdk_prefixes "")
foreach(_component qt6 libdeflate libsodium libpq)
    list(APPEND _sdk_prefixes "${TARVELO_WIN_SDK}/${_component}")
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${_sdk_prefixes} /usr/${_mingw})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

# Programs (moc, rcc, pkg-config) run on the build machine; libraries and headers are Windows ones.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config (libsodium, libdeflate, libpq) must see the Windows .pc files only.
set(_pc_dirs "")
foreach(_prefix ${_sdk_prefixes} /usr/${_mingw})
    list(APPEND _pc_dirs "${_prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" _pc_path "${_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_pc_path}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
