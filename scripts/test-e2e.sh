#!/usr/bin/env bash
# Browser tests: node's test runner drives Chromium against servers the tests start.
# Usage: scripts/test-e2e.sh BUILD_DIR
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)

bash "$ROOT/scripts/install-web.sh"
if [ ! -x "$BUILD/bin/ext-test-server" ]; then
  ninja -C "$BUILD" ext-test-server
fi
if [ ! -x "$BUILD/bin/ext-wrappers-test-server" ]; then
  ninja -C "$BUILD" ext-wrappers-test-server
fi

cd "$ROOT"
EXT_TEST_SERVER="$BUILD/bin/ext-test-server" \
EXT_WRAPPERS_TEST_SERVER="$BUILD/bin/ext-wrappers-test-server" \
  node --test tests/e2e/*.test.mjs
