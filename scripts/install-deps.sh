#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need (only the missing ones).
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format git
  clang libclang-rt-dev  # the settings file's fuzz target (libFuzzer)
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  libmount-dev libblkid-dev nlohmann-json3-dev
  libsqlite3-dev  # the drive history
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfuse3-dev fuse3 e2fsprogs dosfstools util-linux
  xvfb xauth imagemagick x11-utils  # x11-utils: xprop and xwininfo for the window checks on X11
  weston xwayland qt6-wayland  # the window tests under a headless Wayland compositor
  desktop-file-utils appstream groff-base  # the desktop files' and manual pages' checks
  python3  # bench/startup.py
  gdu ncdu  # bench/usage_vs_du.py: the disk-usage tools the scan is measured against
  dbus-daemon  # a private session bus for the desktop notification tests
  libcurl4-openssl-dev  # quarvelin-drives --from: the Prometheus server's HTTP API
  prometheus prometheus-node-exporter  # the fleet tests: a real server scraping real exporters
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" </dev/null
