#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_dependencies.sh
tools/build.sh
# CTest's cleanup steps stop the tests' PostgreSQL clusters after the last test that uses each,
# whatever their outcome; this stops them too when the run is cut short (Ctrl-C, a kill). A
# cluster another run still uses is left running (tools/test_server.sh).
stop_test_servers()
{
    local dir
    for dir in "$root"/build/test-server*/; do
        [[ -d $dir ]] || continue
        "$root/tools/test_server.sh" stop "$dir" >/dev/null || true
    done
}
root=$PWD
trap stop_test_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cd build
# Twice as many tests as cores: most of a test's time is spent waiting (on the disk's syncs, a
# child process, the database server), not computing.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(($(nproc) * 2))" "$@"
