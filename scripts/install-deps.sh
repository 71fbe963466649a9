#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev \
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils \
  libsqlite3-dev sqlite3 libssl-dev libcrypto++-dev libcurl4-openssl-dev \
  unixodbc-dev libsqliteodbc tdsodbc libmspack-dev gcab libxlsxwriter-dev \
  libhunspell-dev hunspell-en-za libmythes-dev mythes-en-us \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  python3-aiosmtpd poppler-utils unzip xvfb xauth fonts-dejavu-core xdg-utils \
  >/dev/null
