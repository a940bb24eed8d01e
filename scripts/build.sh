#!/usr/bin/env bash
# Configures and builds. BUILD_DIR (default build) and SANITIZE ("address,undefined",
# "thread" or empty) choose the build; extra arguments go to ninja (targets).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DORV_SANITIZE="${SANITIZE:-}" >/dev/null
ninja -C "$build_dir" "$@"
