#!/usr/bin/env bash
# Cross-builds the Windows programs (Tarvelo.exe, Pirelo.exe, tarvelo-cli.exe) and the test
# programs from this tree, with the same CMakeLists as on Linux, into build-windows/, and
# gathers beside the programs everything they need to run on a Windows machine without any of
# our tools: Qt's DLLs and plugins, the mingw runtime, zlib, libdeflate, libsodium and libpq.
#
#   tools/windows/build.sh [TARGET...]
#
# The toolchain comes from tools/windows/build_sdk.sh (in $TARVELO_WIN_SDK, else
# ~/.cache/tarvelo/win-sdk); without it the script stops with a message. TARGET names targets
# to build instead of all of them. Prints its time.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
START=$(date +%s)
SDK="${TARVELO_WIN_SDK:-$HOME/.cache/tarvelo/win-sdk}"
MINGW=x86_64-w64-mingw32
OUT="$ROOT/build-windows"

source tools/windows/ensure_packages.sh
ensure_packages nsis cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    libz-mingw-w64-dev qt6-base-dev-tools

if [ ! -f "$SDK/stamps/qtbase.done" ]; then
    echo "build.sh: no Windows toolchain in $SDK: run tools/windows/build_sdk.sh first" >&2
    exit 2
fi

# The report templates are written at build time by a program of this tree, which must run
# here: it is built for this machine first, from the same sources, in build-windows/host.
HOST="$OUT/host"
cmake -S . -B "$HOST" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTARVELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$HOST" -j "$(nproc)" --target make_templates

# Qt's toolchain file loads ours (kept in the SDK by build_sdk.sh) and points Qt at the host's
# moc and rcc.
cmake -S . -B "$OUT" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$SDK/qt6/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DTARVELO_WIN_SDK="$SDK" \
    -DCMAKE_BUILD_TYPE=Release \
    -DTARVELO_BUILD_BENCH=OFF \
    -DTARVELO_HOST_MAKE_TEMPLATES="$HOST/app/reports/make_templates" >/dev/null
if [ "$#" -gt 0 ]; then
    cmake --build "$OUT" -j "$(nproc)" --target "$@"
else
    cmake --build "$OUT" -j "$(nproc)"
fi

# --- What the programs need beside them -----------------------------------------------------

# The programs and the test programs keep their folders; every folder holding an .exe gets the
# DLLs, so that each runs where it was built (Windows finds DLLs beside the program first).
# (Wine's prefixes, the host tools and dist/ are not build output.)
mapfile -t exe_dirs < <(find "$OUT" \( -path "$OUT/wine*" -o -path "$OUT/host" -o -path "$OUT/dist" \
    -o -name CMakeFiles \) -prune -o -name '*.exe' -printf '%h\n' | sort -u)

QT="$SDK/qt6"
runtime_dlls=(
    "$QT/bin/Qt6Core.dll" "$QT/bin/Qt6Gui.dll" "$QT/bin/Qt6Widgets.dll" "$QT/bin/Qt6Network.dll"
    "$QT/bin/Qt6PrintSupport.dll" "$QT/bin/Qt6Test.dll"
    "$SDK/libdeflate/bin/libdeflate.dll" "$SDK/libsodium/bin/libsodium-23.dll"
    "$SDK/libpq/lib/libpq.dll"
)
# The mingw runtime (the POSIX thread model's libwinpthread among them) and Debian's zlib.
for name in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll; do
    found=$(find /usr/lib/gcc/$MINGW /usr/$MINGW -name "$name" -path '*posix*' 2>/dev/null | head -n 1)
    [ -n "$found" ] || found=$(find /usr/lib/gcc/$MINGW /usr/$MINGW -name "$name" 2>/dev/null | head -n 1)
    [ -n "$found" ] || { echo "build.sh: $name not found" >&2; exit 1; }
    runtime_dlls+=("$found")
done
for dll in "${runtime_dlls[@]}"; do
    [ -f "$dll" ] || { echo "build.sh: $dll is missing from the toolchain" >&2; exit 1; }
done
plugin_dirs=(platforms styles imageformats printsupport)

for dir in "${exe_dirs[@]}"; do
    cp -u "${runtime_dlls[@]}" "$dir/"
    for plugins in "${plugin_dirs[@]}"; do
        [ -d "$QT/plugins/$plugins" ] || continue
        mkdir -p "$dir/$plugins"
        cp -u "$QT/plugins/$plugins"/*.dll "$dir/$plugins/"
    done
done

# Anything still missing shows in the imports of what was gathered: every DLL a program or a
# gathered DLL imports is either Windows' own or beside it.
missing=$(
    for dir in "${exe_dirs[@]}"; do
        find "$dir" -maxdepth 2 \( -name '*.exe' -o -name '*.dll' \) -print0 |
            xargs -0 -r "$MINGW-objdump" -p 2>/dev/null | sed -n 's/^\tDLL Name: //p' | sort -u |
            while read -r dll; do
                # Names compare without regard to case, as Windows compares them; the API sets
                # (api-ms-win-*) and the DLLs mingw has an import library for are Windows' own.
                lower=${dll,,}
                [[ $lower == api-ms-win-* ]] && continue
                find "$dir" -maxdepth 1 -iname "$dll" | grep -q . && continue
                find /usr/$MINGW/lib -maxdepth 1 -iname "lib${lower%.*}.a" | grep -q . && continue
                echo "$dir: $dll"
            done
    done
)
if [ -n "$missing" ]; then
    echo "build.sh: DLLs imported but not gathered:" >&2
    echo "$missing" >&2
    exit 1
fi

# --- The programs' folder and the installer --------------------------------------------------

# dist/ holds what a Windows machine gets: the three programs with their DLLs and plugins (Qt
# finds the plugin folders beside the program; the Romanian texts of Qt's own dialogs are
# built into the program).
if [ "$#" -eq 0 ]; then
    DIST="$OUT/dist"
    rm -rf "$DIST"
    mkdir -p "$DIST"
    cp "$OUT/app/Tarvelo.exe" "$OUT/updater/Pirelo.exe" "$OUT/cli/tarvelo-cli.exe" "$DIST/"
    cp "${runtime_dlls[@]}" "$DIST/"
    rm "$DIST/Qt6Test.dll"
    for plugins in "${plugin_dirs[@]}"; do
        [ -d "$QT/plugins/$plugins" ] && cp -r "$QT/plugins/$plugins" "$DIST/"
    done

    VERSION=$(sed -n 's/^project(Tarvelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    SETUP="$OUT/Tarvelo-$VERSION-setup.exe"
    makensis -V2 -DVERSION="$VERSION" -DDIST="$DIST" -DOUTFILE="$SETUP" tools/windows/installer.nsi
    echo "Installer: $SETUP ($(du -h "$SETUP" | cut -f1))"
fi

secs=$(($(date +%s) - START))
printf 'Windows programs in %s (%dm%02ds)\n' "$OUT" $((secs / 60)) $((secs % 60))
