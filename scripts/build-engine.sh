#!/usr/bin/env bash
# Builds pellamy-engine: ScummVM's source as Debian ships it (pinned in
# tools/engine/scummvm.lock), our new files (tools/engine/overlay/) and our
# patch series (tools/engine/patches/series, applied in order), configured
# with tools/engine/configure.flags. The build runs in a temporary folder;
# only the binary and neverhood.dat are kept, in a cache folder named after
# everything that goes into the build, so that a second run with nothing
# changed only checks and returns.
#
# Prints the folder holding pellamy-engine and neverhood.dat on its last line
# of standard output.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
engine="$root/tools/engine"
cache="${PELLAMY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pellamy}/engine"
jobs="${PELLAMY_ENGINE_JOBS:-2}"
log() { echo "build-engine: $*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

read -r orig orig_sha < <(grep -v '^\s*#' "$engine/scummvm.lock" | sed '/^\s*$/d')
mapfile -t flags < <(grep -v '^\s*#' "$engine/configure.flags" | sed '/^\s*$/d')
mapfile -t patches < <(grep -v '^\s*#' "$engine/patches/series" | sed '/^\s*$/d')

compiler=(g++)
if command -v ccache >/dev/null; then compiler=(ccache g++); fi

# Everything the binary depends on, in a fixed order.
build_key() {
    {
        echo "$orig $orig_sha"
        printf '%s\n' "${flags[@]}"
        g++ --version | head -n 1
        for p in "${patches[@]}"; do echo "patch $p"; cat "$engine/patches/$p"; done
        (cd "$engine/overlay" && find . -type f | LC_ALL=C sort | while read -r f; do
            echo "file $f"
            cat "$f"
        done)
        cat "${BASH_SOURCE[0]}"
    } | sha256sum | cut -c1-16
}

# A deb-src entry beside each of the machine's own Debian entries, so that
# apt can fetch the source package.
add_source_entries() {
    local list=/etc/apt/sources.list.d/pellamy-src.sources
    [ -f "$list" ] && return 1
    local codename
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    local entries=""
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
        entries+="$(awk -v RS= -v ORS='\n\n' -v release="$codename" '
            /(^|\n)Types:[ \t]*deb[ \t]*(\n|$)/ && /(^|\n)Suites:[^\n]*[ \t]/ {
                if ($0 !~ ("Suites:[^\n]*[ \t]" release "([ \t-]|\n|$)")) next
                sub(/Types:[ \t]*deb/, "Types: deb-src"); print
            }' "$f")"$'\n'
    done
    if [ -f /etc/apt/sources.list ]; then
        while read -r type rest; do
            [ "$type" = deb ] || continue
            case " $rest " in *" $codename"*) ;; *) continue ;; esac
            entries+="Types: deb-src"$'\n'"$(awk '{
                opts = ""; i = 1
                if ($1 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                printf "URIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
                for (j = i + 2; j <= NF; j++) printf " %s", $j
                printf "\n"
            }' <<<"$rest")"$'\n\n'
        done </etc/apt/sources.list
    fi
    if [ -z "${entries//[$'\n']/}" ]; then
        log "no Debian $codename entry in the apt sources to mirror as deb-src"
        exit 1
    fi
    log "adding deb-src entries ($list)"
    printf '%s' "$entries" | as_root tee "$list" >/dev/null
}

fetch_orig() {
    local tarball="$cache/$orig"
    if [ -f "$tarball" ] && [ "$(sha256sum "$tarball" | cut -d' ' -f1)" = "$orig_sha" ]; then
        return
    fi
    mkdir -p "$cache"
    local tmp
    tmp="$(mktemp -d "$cache/fetch.XXXXXX")"
    log "fetching the ScummVM source ($orig)"
    if add_source_entries || ! (cd "$tmp" && apt-get source --download-only --tar-only scummvm >/dev/null 2>&1); then
        as_root apt-get -o DPkg::Lock::Timeout=600 update -q >&2
        (cd "$tmp" && apt-get source --download-only --tar-only scummvm >&2)
    fi
    if [ ! -f "$tmp/$orig" ] || [ "$(sha256sum "$tmp/$orig" | cut -d' ' -f1)" != "$orig_sha" ]; then
        rm -rf "$tmp"
        log "the fetched $orig does not match its pinned sha256; refusing to use it"
        exit 1
    fi
    mv "$tmp/$orig" "$tarball"
    rm -rf "$tmp"
}

build() {
    local dest="$1"
    local tmp
    tmp="$(mktemp -d "${TMPDIR:-/tmp}/pellamy-engine.XXXXXX")"
    trap 'rm -rf "$tmp"' EXIT
    log "unpacking $orig"
    tar -xJf "$cache/$orig" -C "$tmp"
    local src
    src="$(find "$tmp" -mindepth 1 -maxdepth 1 -type d)"
    cp -R "$engine/overlay/." "$src/"
    for p in "${patches[@]}"; do
        patch -d "$src" -p1 --forward --quiet <"$engine/patches/$p" || { log "patch $p does not apply"; exit 1; }
    done
    log "configuring"
    (cd "$src" && CXX="${compiler[*]}" ./configure "${flags[@]}" >"$tmp/configure.log" 2>&1) \
        || { cat "$tmp/configure.log" >&2; exit 1; }
    log "building with $jobs jobs (a few minutes the first time)"
    (cd "$src" && make -j"$jobs" >"$tmp/make.log" 2>&1) || { tail -n 40 "$tmp/make.log" >&2; exit 1; }
    local staging="$dest.part"
    rm -rf "$staging"
    mkdir -p "$staging"
    strip -o "$staging/pellamy-engine" "$src/scummvm"
    cp "$src/dists/engine-data/neverhood.dat" "$staging/"
    rm -rf "$dest"
    mv "$staging" "$dest"
    rm -rf "$tmp"
    trap - EXIT
}

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
dest="$cache/$(build_key)"
if [ ! -x "$dest/pellamy-engine" ] || [ ! -f "$dest/neverhood.dat" ]; then
    fetch_orig
    build "$dest"
fi
echo "$dest"
