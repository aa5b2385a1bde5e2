#!/usr/bin/env bash
# Sets up the machine (scripts/setup.sh), builds the game engine
# (scripts/build-engine.sh), then configures and builds Pellamy into build/
# with its runnable tree at build/stage/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
upscaler="$("$root/scripts/setup.sh" | tail -n 1)"
engine="$("$root/scripts/build-engine.sh" | tail -n 1)"
build="${PELLAMY_BUILD_DIR:-$root/build}"
launcher=()
# A compiler cache, where the machine has one, makes rebuilds in other clones quick.
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DPELLAMY_UPSCALER_DIR="$upscaler" -DPELLAMY_ENGINE_DIR="$engine" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
