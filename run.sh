#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests and benchmarks: ./test.sh
# builds those), and starts Tarvelo with its data beside the built program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_dependencies.sh
tools/build.sh Tarvelo Pirelo
exec build/app/Tarvelo "$@"
