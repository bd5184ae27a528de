#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop need.
# Idempotent and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-dev
  libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libsqlite3-dev libsdl2-dev libx11-dev
  libglib2.0-dev shared-mime-info
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libcups2-dev cups cups-client poppler-utils
  fonts-dejavu-core fonts-liberation
  libxxhash-dev
  xvfb xdotool xclip openbox x11-xkb-utils x11-utils x11-xserver-utils x11-apps libxfixes-dev libxres-dev imagemagick vim time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
