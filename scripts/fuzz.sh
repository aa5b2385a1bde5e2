#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# FUZZ_SECONDS (default 20) from its corpus, the small valid inputs in
# fuzz/seeds/<target>/ and the regression inputs. Any crash
# input found is kept under fuzz/regressions/<target>/ so that it is replayed
# by the next run (and by the unit tests that read those folders).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELLAMY_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DPELLAMY_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name="$(basename "$target")"
    corpus="$build/corpus/$name"
    regressions="$root/fuzz/regressions/$name"
    seeds="$root/fuzz/seeds/$name"
    mkdir -p "$corpus" "$regressions" "$seeds"
    echo "fuzz: $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$regressions/" "$corpus" "$seeds" "$regressions" 2>"$build/$name.log" || {
        tail -n 40 "$build/$name.log" >&2
        echo "fuzz: $name found a failure; its input is in $regressions" >&2
        exit 1
    }
done
