#!/usr/bin/env bash
# Installs Tarvelo under Wine the way Tarvelo's hand-over does (the installer with /S), starts
# the installed Tarvelo.exe until its main window shows, installs again over it with data in
# place, and uninstalls it: the programs go, the data stay. Leaves a screenshot of the main
# window in build-windows/test-logs/installed-tarvelo.png.
#
#   tools/windows/test_installer.sh          (after tools/windows/build.sh)
#
# Runs in a Wine prefix of its own (build-windows/wine-installer), made again on every run, so
# that nothing of an earlier run is found installed. Exit status 0 when every step passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
OUT="$ROOT/build-windows"
SETUP=$(find "$OUT" -maxdepth 1 -name 'Tarvelo-*-setup.exe' | sort | tail -n 1)
[ -n "$SETUP" ] || { echo "test_installer.sh: no installer in $OUT: run tools/windows/build.sh" >&2; exit 2; }
source tools/windows/ensure_packages.sh
ensure_packages wine wine64 xvfb xauth x11-utils imagemagick

export WINEPREFIX="$OUT/wine-installer"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
rm -rf "$WINEPREFIX"
wineboot --init >/dev/null 2>&1
LOGS="$OUT/test-logs"
mkdir -p "$LOGS"

failures=0
step() { printf '%-60s %s\n' "$1" "$2"; [ "$2" = passed ] || failures=$((failures + 1)); }

# Where the installer puts the programs: %LOCALAPPDATA%\Programs\Tarvelo of Wine's user.
local_app_data=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
install_dir=$(winepath -u "$local_app_data\\Programs\\Tarvelo" 2>/dev/null)

installs()
{
    wine "$SETUP" /S >/dev/null 2>&1
    wineserver -w
    [ -f "$install_dir/Tarvelo.exe" ] && [ -f "$install_dir/Pirelo.exe" ] &&
        [ -f "$install_dir/tarvelo-cli.exe" ] && [ -f "$install_dir/Uninstall.exe" ] &&
        [ -f "$install_dir/platforms/qwindows.dll" ]
}

registered()
{
    wine reg query 'HKCU\Software\Classes\.TVL' /ve 2>/dev/null | grep -q TVLfile &&
        wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvelo' \
            /v DisplayVersion >/dev/null 2>&1
}

# Starts the installed Tarvelo.exe and waits (up to two minutes) for its main window, whose
# caption carries the version; a message box in front of it keeps the caption from being set.
main_window_shows()
{
    (cd "$install_dir" && wine Tarvelo.exe >"$LOGS/installed-tarvelo.wine" 2>&1 &)
    local waited=0
    while [ "$waited" -lt 120 ]; do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Tarvelo.*ver\.'; then
            sleep 3 # let it paint
            import -window root "$LOGS/installed-tarvelo.png"
            xwininfo -root -tree | grep -o '"[^"]*"' | sort -u >"$LOGS/installed-tarvelo.windows"
            wineserver -k
            return 0
        fi
        sleep 2
        waited=$((waited + 2))
    done
    xwininfo -root -tree | grep -o '"[^"]*"' | sort -u >"$LOGS/installed-tarvelo.windows"
    import -window root "$LOGS/installed-tarvelo.png"
    wineserver -k
    return 1
}

if installs; then step "silent install into $local_app_data\\Programs\\Tarvelo" passed; else
    step "silent install" FAILED
    exit 1
fi
if registered; then step ".TVL class and the Apps & features entry" passed; else
    step ".TVL class and the Apps & features entry" FAILED
fi
if main_window_shows; then step "installed Tarvelo.exe shows its main window" passed; else
    step "installed Tarvelo.exe shows its main window (see $LOGS/installed-tarvelo.*)" FAILED
fi

# Installing over the installation keeps what the programs wrote beside themselves.
mkdir -p "$install_dir/Data"
printf 'date de pastrat' >"$install_dir/Data/pastreaza.txt"
data_before=$(cd "$install_dir/Data" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
if installs && [ "$(cd "$install_dir/Data" && find . -type f -print0 | sort -z | xargs -0 sha256sum)" = "$data_before" ]; then
    step "install over it keeps Data byte for byte" passed
else
    step "install over it keeps Data byte for byte" FAILED
fi

# The uninstaller copies itself aside and returns at once: wait for the programs to go.
wine "$install_dir/Uninstall.exe" /S >/dev/null 2>&1 || true
for _ in $(seq 60); do
    [ -f "$install_dir/Tarvelo.exe" ] || break
    sleep 1
done
wineserver -w
if [ ! -f "$install_dir/Tarvelo.exe" ] && [ ! -f "$install_dir/Uninstall.exe" ] &&
    [ -f "$install_dir/Data/pastreaza.txt" ] && ! registered; then
    step "uninstall removes the programs and the registry entries, keeps Data" passed
else
    step "uninstall removes the programs and the registry entries, keeps Data" FAILED
fi
wineserver -k 2>/dev/null || true

echo "Installer under Wine: $failures step(s) failed"
[ "$failures" -eq 0 ]
