#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB, runs every test, stops it.
#   BUILD_DIR, SANITIZE: as for build.sh.  Arguments go to ctest (e.g. -L concurrency).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install.sh
scripts/build.sh
build_dir=${BUILD_DIR:-build}

export TZ=UTC  # the tests compare date-time texts
db_dir=$(mktemp -d /tmp/orv-test-db.XXXXXX)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cleanup() { scripts/mariadb.sh stop "$db_dir" || true; rm -rf "$db_dir"; }
trap cleanup EXIT
scripts/mariadb.sh start "$db_dir" "$port" orvane orvane orvane >/dev/null

export ORV_TEST_DB_HOST=127.0.0.1 ORV_TEST_DB_PORT=$port ORV_TEST_DB_USER=orvane ORV_TEST_DB_PASSWORD=orvane
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
jobs=$(nproc)
(cd "$build_dir" && ctest --output-on-failure -j"$jobs" --timeout 300 "$@")

if [[ $# -eq 0 && -x scripts/test-e2e.sh ]]; then scripts/test-e2e.sh "$root/$build_dir"; fi
