#!/usr/bin/env bash
# Builds Pellamy (setting up the machine if needed) and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/build.sh"
exec "${PELLAMY_BUILD_DIR:-$root/build}/stage/bin/pellamy" "$@"
