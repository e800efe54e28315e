#!/usr/bin/env bash
# Builds the Debian package of Quarvelin for this machine's architecture with Debian's own tools
# (debian/, debhelper, dpkg-buildpackage; dpkg-shlibdeps finds the libraries it depends on),
# checks it with lintian and prints the path of the .deb as its last line. It builds a copy of
# this checkout in build/package/, so the checkout stays as it was. Installs what it needs (as
# root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
work=$checkout/build/package
source=$work/source

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@" </dev/null
}

# The packaging tools, then the build dependencies debian/control names.
tools=(dpkg-dev debhelper lintian)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! dpkg-checkbuilddeps debian/control 2>/dev/null; then
  apt_get update -qq
  apt_get build-dep -y -qq --no-install-recommends "$checkout"
fi

# A copy without earlier builds: the package is built from the sources alone.
rm -rf "$work"
mkdir -p "$source"
tar -C "$checkout" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$source" -xf -

(cd "$source" && dpkg-buildpackage --build=binary --no-sign)

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
architecture=$(dpkg-architecture -q DEB_HOST_ARCH)
package=$work/quarvelin_${version}_${architecture}.deb
changes=$work/quarvelin_${version}_${architecture}.changes

echo "lintian:"
lintian --fail-on error --display-info "$changes"
dpkg-deb --field "$package" Depends
echo "$package"
