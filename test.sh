#!/usr/bin/env bash
# Builds Pellamy (setting up the machine if needed) and runs every test: the
# Debian package's install test, each fuzz target for a short bounded time,
# then the CTest suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/build.sh"
"$root/scripts/package-test.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$root/scripts/fuzz.sh"
ctest --test-dir "${PELLAMY_BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)" "$@"
