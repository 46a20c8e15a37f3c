#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the program and the tests need and is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools zlib1g-dev libdeflate-dev libsodium-dev
    # Qt's own translations, for its buttons, dialogs and menus in Romanian
    qt6-translations-l10n
    # OpenGL's headers, which the CMake package of Qt GUI asks for
    libgl-dev
    python3 python3-dbfread sqlite3 libsqlite3-dev libbenchmark-dev
    xvfb xauth
    libreoffice-calc-nogui libreoffice-writer-nogui
    # the fuzz targets: clang with its libFuzzer runtime, llvm-symbolizer for their reports
    clang libclang-rt-14-dev llvm
    # the layout check (tools/check_format.sh): one version, as others lay the same style out differently
    clang-format-14
    # the PostgreSQL backend: libpq for the build, a private server for the tests (tools/test_server.sh)
    postgresql libpq-dev
    # a second language for the server's and libpq's messages, so the tests show that nothing
    # depends on English words (below)
    locales
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The German locale: the tests read a refused login from a server and a libpq speaking German.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
