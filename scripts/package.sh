#!/usr/bin/env bash
# Builds the Debian packages "mirelune" (the client) and "mirelune-server" into build/packages/
# from the build tree (made if absent; only the two programs and what they load are built), then
# checks them with desktop-file-validate, appstreamcli and lintian.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRELUNE_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target mirelune mirelune-server
rm -f "$build"/packages/*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build/packages" >/dev/null

cd "$build/packages"
echo "desktop-file-validate:"
desktop-file-validate "$root/packaging/io.github.mirelune.Mirelune.desktop" && echo "  clean"
echo "appstreamcli validate --no-net:"
appstreamcli validate --no-net "$root/packaging/io.github.mirelune.Mirelune.metainfo.xml"
echo "lintian:"
lintian --fail-on error --tag-display-limit 0 ./*.deb || { echo "lintian found errors" >&2; exit 1; }
echo "packages:"
ls -1 "$PWD"/*.deb
