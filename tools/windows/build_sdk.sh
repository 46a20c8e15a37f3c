#!/usr/bin/env bash
# Builds the Windows toolchain (the "SDK") the Windows build of this tree links against, from
# Debian's own packages: Debian's mingw-w64 compiler, Qt 6 (qtbase) built from Debian's
# source packages with the machine's own Qt of the same version as host tools, zlib from Debian's
# mingw package, and libdeflate, libsodium and libpq (PostgreSQL's client library) built from
# Debian's source packages.
#
#   tools/windows/build_sdk.sh [DIR]
#
# DIR defaults to $TARVELO_WIN_SDK, else ~/.cache/tarvelo/win-sdk. Every component builds into its
# own prefix under DIR and leaves a stamp in DIR/stamps when done; a component with a stamp is
# skipped, so a second run reuses everything and an interrupted run resumes where it stopped
# (ninja and make go on from the objects already in DIR/build).
#
# Environment: TARVELO_SDK_JOBS (parallel jobs, default: the number of cores);
# TARVELO_SDK_NICE=1 runs everything at the lowest CPU priority (nice 19), for shared machines;
# TARVELO_SDK_ONLY="libsodium libpq" builds only the components named (the others are left as
# they are; not two runs on one component at a time).
#
# It needs root (or sudo) only for what is missing on the machine: apt packages and a deb-src
# entry. Qt alone takes about an hour on 2 cores.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
DIR="${1:-${TARVELO_WIN_SDK:-$HOME/.cache/tarvelo/win-sdk}}"
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
JOBS="${TARVELO_SDK_JOBS:-$(nproc)}"
MINGW=x86_64-w64-mingw32
export CC_WIN="$MINGW-gcc-posix" CXX_WIN="$MINGW-g++-posix"

if [ -n "${TARVELO_SDK_NICE:-}" ] && [ "${TARVELO_SDK_NICE}" != 0 ]; then
    renice -n 19 -p $$ >/dev/null
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

mkdir -p "$DIR/src" "$DIR/build" "$DIR/stamps"
SUMMARY=()
FAILED=()
TOTAL_START=$(date +%s)

say() { printf '\n== %s\n' "$*"; }

fmt_secs() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# component NAME FUNCTION: runs FUNCTION unless NAME's stamp exists; the stamp keeps its time.
component() {
    local name=$1 fn=$2 stamp="$DIR/stamps/$1.done"
    if [ -n "${TARVELO_SDK_ONLY:-}" ] && [[ " $TARVELO_SDK_ONLY " != *" $name "* ]]; then
        return
    fi
    if [ -f "$stamp" ]; then
        local was
        was=$(cat "$stamp")
        say "$name: already built (it took $(fmt_secs "$was")), reused"
        SUMMARY+=("$(printf '%-22s reused (built in %s)' "$name" "$(fmt_secs "$was")")")
        return
    fi
    say "$name: building"
    local start secs rc
    start=$(date +%s)
    set +e
    (
        set -e
        "$fn"
    )
    rc=$?
    set -e
    secs=$(($(date +%s) - start))
    if [ "$rc" != 0 ]; then
        say "$name: FAILED after $(fmt_secs "$secs") (exit code $rc)"
        SUMMARY+=("$(printf '%-22s FAILED after %s' "$name" "$(fmt_secs "$secs")")")
        FAILED+=("$name")
        return
    fi
    echo "$secs" >"$stamp"
    say "$name: done in $(fmt_secs "$secs")"
    SUMMARY+=("$(printf '%-22s %s' "$name" "$(fmt_secs "$secs")")")
}

# --- Packages of the build machine ----------------------------------------------------------

NEEDED_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev dpkg-dev cmake ninja-build pkg-config make perl python3
    autoconf automake libtool
    qt6-base-dev qt6-base-dev-tools
)

install_packages() {
    source "$HERE/ensure_packages.sh"
    ensure_packages "${NEEDED_PACKAGES[@]}"
}

# --- Debian's source packages ---------------------------------------------------------------

CODENAME="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
DEB_SRC_FILE=/etc/apt/sources.list.d/tarvelo-deb-src.sources

# deb822 stanzas (.sources files) that give binary packages of this release, turned into deb-src.
deb822_to_src() {
    awk -v code="$CODENAME" '
        function flush() {
            if (n && types ~ /(^|[ \t])deb([ \t]|$)/ && enabled !~ /^no/ \
                && suites ~ ("^" code "([- \t]|$)")) {
                print "Types: deb-src"
                for (i = 1; i <= n; i++) if (lines[i] !~ /^Types:/) print lines[i]
                print ""
            }
            n = 0; types = ""; suites = ""; enabled = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]*#/ { next }
        {
            lines[++n] = $0
            if ($1 == "Types:") { types = $0; sub(/^Types:[ \t]*/, "", types) }
            if ($1 == "Suites:") { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
            if ($1 == "Enabled:") { enabled = $0; sub(/^Enabled:[ \t]*/, "", enabled) }
        }
        END { flush() }' "$@"
}

# One-line entries (.list files) of this release, turned into deb822 deb-src stanzas.
list_to_src() {
    awk -v code="$CODENAME" '
        /^[ \t]*deb[ \t]/ {
            line = $0; opts = ""
            if (match(line, /\[[^]]*\]/)) {
                opts = substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
            }
            split(line, f, /[ \t]+/)
            k = 1; while (f[k] == "") k++
            uri = f[k + 1]; suite = f[k + 2]; comps = ""
            for (j = k + 3; f[j] != ""; j++) comps = comps (comps == "" ? "" : " ") f[j]
            if (suite !~ ("^" code "([-]|$)")) next
            print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite; print "Components: " comps
            if (opts ~ /signed-by=/) { s = opts; sub(/.*signed-by=/, "", s); sub(/[ \t].*/, "", s); print "Signed-By: " s }
            print ""
        }' "$@"
}

ensure_deb_src() {
    if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
        return # the machine already knows source packages
    fi
    [ -n "$CODENAME" ] || { echo "build_sdk: no VERSION_CODENAME in /etc/os-release" >&2; exit 1; }
    local sources=() lists=()
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$DEB_SRC_FILE" ] && sources+=("$f")
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && lists+=("$f")
    done
    local text=""
    [ "${#sources[@]}" -gt 0 ] && text+="$(deb822_to_src "${sources[@]}")"$'\n'
    [ "${#lists[@]}" -gt 0 ] && text+="$(list_to_src "${lists[@]}")"
    if ! grep -q '^Types: deb-src' <<<"$text"; then
        echo "build_sdk: no Debian $CODENAME entry in the apt sources to take a deb-src entry from" >&2
        exit 1
    fi
    say "adding the source packages of the configured Debian mirror ($DEB_SRC_FILE)"
    printf '# Source packages of the mirrors above, for tools/windows/build_sdk.sh.\n%s\n' "$text" \
        | $SUDO tee "$DEB_SRC_FILE" >/dev/null
    $SUDO apt-get update
}

# fetch_source PACKAGE [PREFERRED_VERSION]: apt-get source into DIR/src, once. A mirror may hold
# the files of some versions only (a cache, a snapshot): the preferred version (the one of the
# machine's own binary package) is tried first, then every version apt knows, newest first.
fetch_source() {
    local name=$1 preferred=${2:-}
    [ -f "$DIR/stamps/src-$name.done" ] && return
    local versions v
    versions=$(apt-cache showsrc "$name" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -Vru)
    [ -n "$versions" ] || { echo "build_sdk: apt knows no source package $name" >&2; return 1; }
    for v in $preferred $versions; do
        say "fetching the Debian source package $name $v"
        if (cd "$DIR/src" && apt-get source "$name=$v"); then
            touch "$DIR/stamps/src-$name.done"
            return
        fi
        rm -f "$DIR/src/${name}_"*
    done
    echo "build_sdk: no version of the source package $name could be downloaded" >&2
    return 1
}

# source_dir PACKAGE: the unpacked source tree of PACKAGE in DIR/src.
source_dir() {
    local d
    d=$(find "$DIR/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1)
    [ -n "$d" ] || { echo "build_sdk: no source tree of $1 in $DIR/src" >&2; exit 1; }
    echo "$d"
}

# --- Components -----------------------------------------------------------------------------

# The toolchain file goes into the SDK, so Qt's own toolchain file (which loads it) and later
# builds find it beside the libraries; it knows its folder as the SDK folder.
install_toolchain_file() {
    {
        echo '# Copied by tools/windows/build_sdk.sh; this folder is the SDK.'
        echo 'if(NOT TARVELO_WIN_SDK)'
        echo '    set(TARVELO_WIN_SDK "${CMAKE_CURRENT_LIST_DIR}")'
        echo 'endif()'
        cat "$HERE/mingw-toolchain.cmake"
    } >"$DIR/mingw-toolchain.cmake.new"
    if ! cmp -s "$DIR/mingw-toolchain.cmake.new" "$DIR/mingw-toolchain.cmake"; then
        mv "$DIR/mingw-toolchain.cmake.new" "$DIR/mingw-toolchain.cmake"
    else
        rm "$DIR/mingw-toolchain.cmake.new"
    fi
}

HOST_QT_CMAKE=/usr/lib/x86_64-linux-gnu/cmake

build_qtbase() {
    local src
    # The host Qt and the Windows Qt must be the same version: moc's and rcc's output is bound to it.
    # DirectWrite goes with Direct2D: 6.4.2 compiles its DirectWrite font engine only with both,
    # yet PrintSupport calls it with DirectWrite alone (an undefined createHFONT at its link).
    # Fonts then come through GDI, as on every Windows Qt before 6.8.
    fetch_source qt6-base "$(dpkg-query -W -f='${source:Version}' qt6-base-dev)"
    src=$(source_dir qt6-base)
    cmake -G Ninja -S "$src" -B "$DIR/build/qtbase" \
        -DCMAKE_TOOLCHAIN_FILE="$DIR/mingw-toolchain.cmake" \
        -DTARVELO_WIN_SDK="$DIR" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$DIR/qt6" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE" \
        -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DQT_BUILD_MANUAL_TESTS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_opengl=ON -DINPUT_opengl=desktop \
        -DFEATURE_opengles2=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF \
        -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
        -DFEATURE_system_zlib=ON
    cmake --build "$DIR/build/qtbase" -j "$JOBS"
    cmake --install "$DIR/build/qtbase"
}

# zlib is Debian's mingw package (headers, import library, zlib1.dll in /usr/<triplet>).
check_zlib() {
    local p=/usr/$MINGW
    [ -f "$p/include/zlib.h" ] && [ -f "$p/lib/libz.dll.a" ] \
        || { echo "build_sdk: libz-mingw-w64-dev is not complete" >&2; exit 1; }
    find "$p" -name 'zlib1.dll' | grep -q . || { echo "build_sdk: zlib1.dll missing" >&2; exit 1; }
}

build_libdeflate() {
    local src
    fetch_source libdeflate
    src=$(source_dir libdeflate)
    rm -rf "$DIR/build/libdeflate"
    if [ -f "$src/CMakeLists.txt" ]; then
        cmake -G Ninja -S "$src" -B "$DIR/build/libdeflate" \
            -DCMAKE_TOOLCHAIN_FILE="$DIR/mingw-toolchain.cmake" -DTARVELO_WIN_SDK="$DIR" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DIR/libdeflate" \
            -DLIBDEFLATE_BUILD_STATIC_LIB=OFF -DLIBDEFLATE_BUILD_GZIP=OFF
        cmake --build "$DIR/build/libdeflate" -j "$JOBS"
        cmake --install "$DIR/build/libdeflate"
    else
        # Releases before 1.15 build with their own Makefile, which knows mingw.
        cp -a "$src" "$DIR/build/libdeflate"
        make -C "$DIR/build/libdeflate" -j "$JOBS" CC="$CC_WIN" AR="$MINGW-ar" libdeflate.dll
        local p="$DIR/libdeflate" version
        mkdir -p "$p/bin" "$p/lib/pkgconfig" "$p/include"
        cp "$DIR/build/libdeflate/libdeflate.dll" "$p/bin/"
        cp "$DIR/build/libdeflate/libdeflate.lib" "$p/lib/libdeflate.dll.a"
        cp "$src/libdeflate.h" "$p/include/"
        version=$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[^"]*"\(.*\)".*/\1/p' "$src/libdeflate.h")
        sed -e "s|@PREFIX@|$p|" -e "s|@LIBDIR@|$p/lib|" -e "s|@INCDIR@|$p/include|" \
            -e "s|@VERSION@|$version|" "$src/libdeflate.pc.in" >"$p/lib/pkgconfig/libdeflate.pc"
    fi
}

build_libsodium() {
    local src
    fetch_source libsodium
    src=$(source_dir libsodium)
    # Debian's tarball is the git tree, without the generated configure script.
    [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi)
    mkdir -p "$DIR/build/libsodium"
    (
        cd "$DIR/build/libsodium"
        [ -f Makefile ] || "$src/configure" --host=$MINGW --prefix="$DIR/libsodium" \
            CC="$CC_WIN" --enable-shared --disable-static
        make -j "$JOBS"
        make install
    )
}

# libpq alone, without SSL: libpq has no Schannel support, and OpenSSL for Windows would be one
# more library to build and ship; a council's server on its own network does without.
build_libpq() {
    local src
    fetch_source postgresql-15 "$(dpkg-query -W -f='${source:Version}' libpq5 2>/dev/null || true)"
    src=$(source_dir postgresql-15)
    mkdir -p "$DIR/build/libpq"
    (
        cd "$DIR/build/libpq"
        [ -f GNUmakefile ] || "$src/configure" --host=$MINGW --prefix="$DIR/libpq" \
            CC="$CC_WIN" --without-readline --without-icu --without-openssl --without-zlib \
            --without-gssapi --without-ldap --without-llvm --without-perl --without-python \
            --without-tcl --disable-nls
        make -C src/interfaces/libpq -j "$JOBS"
        make -C src/interfaces/libpq install
        # The two headers libpq-fe.h includes, without the server's headers.
        install -m 644 "$src/src/include/postgres_ext.h" src/include/pg_config_ext.h \
            "$DIR/libpq/include/"
    )
}

# --- The run --------------------------------------------------------------------------------

# All in one function, so bash has read the whole script before it starts: the file may change
# (a git pull) during the hour this runs.
main() {
    say "Windows SDK in $DIR ($JOBS jobs)"
    install_packages
    ensure_deb_src
    install_toolchain_file

    component qtbase build_qtbase
    component zlib check_zlib
    component libdeflate build_libdeflate
    component libsodium build_libsodium
    component libpq build_libpq

    TOTAL=$(($(date +%s) - TOTAL_START))
    if [ "${#FAILED[@]}" -eq 0 ]; then say "Windows SDK ready in $DIR"; else say "Windows SDK in $DIR is incomplete"; fi
    printf '%s\n' "${SUMMARY[@]}"
    printf '%-22s %s\n' "this run" "$(fmt_secs "$TOTAL")"
    if [ "${#FAILED[@]}" -gt 0 ]; then
        echo "build_sdk: not built: ${FAILED[*]} (see above); run again to retry them" >&2
        exit 1
    fi
}

main
exit
