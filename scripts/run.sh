#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client on the stand-alone database in the application home
# ($MH_HOME, else the per-user data folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
exec "${MH_BUILD_DIR:-$root/build}/bin/frontdesk" "$@"
