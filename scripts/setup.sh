#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libtiff-dev libtiff-tools liblcms2-dev qt6-base-dev qt6-svg-dev libgtest-dev
          libgmock-dev libbenchmark-dev xvfb xauth xdotool fonts-dejavu-core libcups2-dev cups-daemon cups-client cups
          snmp snmpd libusb-1.0-0-dev libxcb1-dev xdg-utils util-linux clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
