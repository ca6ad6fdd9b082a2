#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. The test servers (MariaDB, an FTP store,
# an SMTP server) are started on 127.0.0.1 by the tests' fixtures and stopped afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cd "${MH_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
