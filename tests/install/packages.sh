# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the install tests: `need PACKAGE...` installs those that are missing, for a test
# run on its own (scripts/deps installs them all beforehand, leaving no service enabled).
need() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # Another test may be installing at the same time: wait for its lock.
  apt="$SUDO apt-get -o DPkg::Lock::Timeout=600 -qq"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $apt install -y --no-install-recommends $missing >/dev/null ||
    { $apt update && DEBIAN_FRONTEND=noninteractive $apt install -y --no-install-recommends $missing >/dev/null; }
}
