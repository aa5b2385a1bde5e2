#!/usr/bin/env bash
# The background pipeline's own cost against the real upscaler's:
#   ours:  time per background with a zero-cost stand-in upscaler (it copies a
#          prepared four-times picture): extraction, decoding, PNG write, read
#          back, reduction, write, and starting the upscaler process;
#   peer:  the real realesrgan-ncnn-vulkan on one of the same 640x480 pictures,
#          x2 with realesr-animevideov3, on this machine.
# Also the second run over finished folders against the first run's extraction pass.
#
# usage: bench/backgrounds_bench.sh [COUNT]   (default 300)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELLAMY_BUILD_DIR:-$root/build}"
count="${1:-300}"
bench="$build/bench/backgrounds_bench"
fake="$build/tests/tools/fake-upscaler"
upscaler="$build/stage/libexec/pellamy/realesrgan-ncnn-vulkan"
models="$build/stage/share/pellamy/upscaler/models"
for file in "$bench" "$fake" "$upscaler"; do
    [[ -x "$file" ]] || { echo "missing: $file (build first)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== ours, $count backgrounds, stand-in upscaler"
"$bench" "$count" "$fake" "$work/sample.png" | tee "$work/ours.txt"
ours_ms="$(awk '/^OURS_MS/ { print $2 }' "$work/ours.txt")"

echo "== peer: real upscaler, one 640x480 picture, x2 realesr-animevideov3"
start=$(date +%s.%N)
"$upscaler" -i "$work/sample.png" -o "$work/sample-x2.png" -n realesr-animevideov3 -s 2 -f png \
    -m "$models" -j 1:1:1 >/dev/null 2>&1
end=$(date +%s.%N)
[[ -s "$work/sample-x2.png" ]] || { echo "the real upscaler wrote nothing" >&2; exit 1; }
peer_s="$(echo "$end - $start" | bc -l)"
printf 'real upscaler                        %.1f s\n' "$peer_s"
printf 'our share of the real time           %.3f %% (goal: at most 1 %%)\n' \
    "$(echo "$ours_ms / ($peer_s * 1000) * 100" | bc -l)"
