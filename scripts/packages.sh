# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=sh
# Sourced by the scripts that need Debian packages. Installing is all they do to the machine:
# no service is held back or disabled, no file of the administrator's is written.

# missing PACKAGE...: the packages of the list that are not installed, each after a space.
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
  done
}

# need PACKAGE...: installs those that are missing with apt-get (as root, or through sudo).
need() {
  packages=$(missing "$@")
  [ -n "$packages" ] || return 0
  echo "Installing:$packages"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # sudo keeps no environment: apt's settings go on its command line. Another install may
  # hold dpkg's lock: wait for it.
  apt="$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -qq"
  # A fresh machine has no package lists yet, an older one may have stale ones.
  # shellcheck disable=SC2086
  $apt install -y --no-install-recommends $packages >/dev/null 2>&1 ||
    { $apt update && $apt install -y --no-install-recommends $packages >/dev/null; }
}
