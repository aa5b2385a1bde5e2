#!/usr/bin/env bash
# The CPU the window takes while the enhancing screen (with the anniversary
# scene) is shown, against a minimal animated Qt Quick window of the same size,
# each for 20 s on the same virtual display, in one run. The goal: at most
# twice the peer's CPU.
#
# usage: bench/window_cpu_bench.sh [path/to/pellamy-bench-window]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-$root/build/bench/pellamy-bench-window}"
seconds="${SECONDS_MEASURED:-20}"
command -v Xvfb >/dev/null || { echo "missing: Xvfb (see scripts/packages.txt)" >&2; exit 1; }
[[ -x "$bench" ]] || { echo "missing: $bench (cmake --build build --target pellamy-bench-window)" >&2; exit 1; }

# A display of our own; Xvfb names it once it accepts clients.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 number <&"$fd" || { echo "Xvfb did not start" >&2; kill "$xvfb"; exit 1; }
trap 'kill "$xvfb" 2>/dev/null' EXIT
export DISPLAY=":$number"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

ticks=$(getconf CLK_TCK)
# Busy time (user + system) of a process, in clock ticks.
busy() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# CPU share of one core, in percent, of the window in mode $1 over $seconds.
measure() {
    "$bench" "$1" >&2 &
    local pid=$!
    sleep 3 # start-up and the first frames are not what is compared
    local before after
    before=$(busy "$pid")
    sleep "$seconds"
    after=$(busy "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v d="$((after - before))" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }'
}

enhancing=$(measure enhancing)
minimal=$(measure minimal)
ratio=$(awk -v a="$enhancing" -v b="$minimal" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "enhancing screen: ${enhancing} % of a core over ${seconds} s"
echo "minimal animated window: ${minimal} % of a core over ${seconds} s"
echo "ratio: ${ratio} (goal: at most 2)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 2) }'
