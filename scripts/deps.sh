#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, run and test; does nothing when all are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-mysql qt6-charts-dev libqt6opengl6-dev
  qt6-5compat-dev libqt6core5compat6-dev
  libcurl4-openssl-dev zlib1g-dev libsodium-dev libsqlite3-dev libfreexl-dev mdbtools-dev
  libgtest-dev libgmock-dev
  mariadb-server mariadb-client python3 python3-pyftpdlib python3-aiosmtpd
  fonts-wqy-microhei
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
