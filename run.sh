#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarvelo with its data beside the built program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_dependencies.sh
tools/build.sh
exec build/app/Tarvelo "$@"
