#!/usr/bin/env bash
# Times `pellamy-cli import` against its public peers on CD-sized games:
#   image:  import of an ISO image   vs  bsdtar -xf of the same image
#   folder: import of a CD folder    vs  cp -r of its data folder
# each on a ~600 MB and a ~1.5 GB game. All output goes to the same disk
# (under $BENCH_DIR, /tmp by default). The synthetic images (BLB-sized files
# of random bytes) are made once and kept there.
#
# usage: bench/import_bench.sh [path/to/pellamy-cli]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/stage/bin/pellamy-cli}"
work="${BENCH_DIR:-/tmp/pellamy-import-bench}"
runs="${RUNS:-9}"
for tool in xorriso bsdtar python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (see scripts/packages.txt)" >&2; exit 1; }
done
[[ -x "$cli" ]] || { echo "missing: $cli (build first)" >&2; exit 1; }

# make_game DIR TENTHS: a CD folder and its ISO in DIR, the archives' sizes
# scaled by TENTHS/10 (10: ~600 MB).
make_game() {
    local dir="$1" tenths="$2"
    [[ -f "$dir/neverhood.iso" ]] && return
    echo "Making the test image in $dir ..."
    rm -rf "$dir" && mkdir -p "$dir/cd/DATA"
    # Sizes in KiB, shaped like the game's archives: a few large ones, many small.
    local sizes=(153600 122880 92160 61440 46080 35840 30720 20480 15360 10240 8192 6144 4096 3072 2048 1024 512 256 128 64)
    local i=0 kib name
    for kib in "${sizes[@]}"; do
        name=$(printf 'A%02d.BLB' "$i")
        case $i in 0) name=HD.BLB ;; 1) name=I.BLB ;; 2) name=C.BLB ;; 3) name=T.BLB ;; esac
        head -c "$((kib * tenths / 10 * 1024))" /dev/urandom >"$dir/cd/DATA/$name"
        i=$((i + 1))
    done
    echo "setup" >"$dir/cd/SETUP.EXE"
    xorriso -as mkisofs -quiet -o "$dir/neverhood.iso" "$dir/cd" 2>/dev/null
}
make_game "$work/600mb" 10
make_game "$work/1500mb" 25
du -sh "$work"/*/neverhood.iso
out="$work/out"
xdg="$work/xdg"

# The machine is shared, so the two commands of a pair take turns, run after
# run, and the medians are compared.
python3 - "$cli" "$work" "$out" "$xdg" "$runs" <<'PY'
import os, shutil, statistics, subprocess, sys, time
cli, work, out, xdg, runs = sys.argv[1:5] + [int(sys.argv[5])]
env = dict(os.environ, XDG_DATA_HOME=xdg, XDG_CONFIG_HOME=os.path.join(xdg, "config"))

def clear():
    for path in (out, *(os.path.join(xdg, "Pellamy", d) for d in ("game", "disc", "disc.tmp", "game-copying"))):
        shutil.rmtree(path, ignore_errors=True)
    os.makedirs(out)
    os.sync()

def timed(argv, **kw):
    clear()
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, **kw)
    return time.perf_counter() - start

for size in ("600mb", "1500mb"):
    iso = os.path.join(work, size, "neverhood.iso")
    cd = os.path.join(work, size, "cd")
    pairs = [
        ("pellamy-cli import ISO", [cli, "import", iso], "bsdtar -xf ISO", ["bsdtar", "-xf", iso, "-C", out], 1.3),
        ("pellamy-cli import folder", [cli, "import", cd], "cp -r DATA", ["cp", "-r", os.path.join(cd, "DATA"), out], 1.2),
    ]
    for name, argv, peer_name, peer_argv, goal in pairs:
        timed(argv, env=env); timed(peer_argv)  # warm-up
        ours, peer = [], []
        for _ in range(runs):
            ours.append(timed(argv, env=env))
            peer.append(timed(peer_argv))
        ratio = statistics.median(ours) / statistics.median(peer)
        print(f"{size} {name}: median {statistics.median(ours):.3f} s (min {min(ours):.3f}) vs "
              f"{peer_name}: median {statistics.median(peer):.3f} s (min {min(peer):.3f}) -> "
              f"{ratio:.2f}x, min/min {min(ours) / min(peer):.2f}x (goal <= {goal}x) {'ok' if ratio <= goal else 'MISSED'}",
              flush=True)
clear()
PY
