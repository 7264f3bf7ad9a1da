#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the reference server and the tests need.
# Only missing packages are fetched; run as root or with sudo available.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-templates qml6-module-qt5compat-graphicaleffects qml6-module-qttest
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  qt6-translations-l10n qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0 libical-dev python3-icalendar
  nlohmann-json3-dev libsimdjson-dev libicu-dev liblitehtml-dev libgumbo-dev
  fonts-noto-cjk fonts-noto-color-emoji fonts-material-design-icons-iconfont
  libcpp-httplib-dev libsqlite3-dev libssl-dev libsodium-dev libpq-dev postgresql-15 nginx-light
  libcurl4-openssl-dev python3-aiosmtpd
  libbenchmark-dev libgtest-dev
  xvfb xauth imagemagick gnome-keyring libsecret-tools dbus dbus-x11 x11vnc novnc websockify
  clang libclang-rt-14-dev
  desktop-file-utils appstream lintian curl file iproute2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
