# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=sh
# Sourced by the install tests: $root is a fresh folder of the test's own, removed when it
# ends, which holds the temporary, home and desktop folders of all the test runs (as
# fakes/OwnFolders does for the test programs).
root=$(mktemp -d "${TMPDIR:-/tmp}/rastelle-tests-$$-XXXXXX")
trap 'rm -rf "$root"' EXIT
trap 'exit 1' INT TERM HUP
mkdir -m 700 "$root/own" "$root/own/tmp" "$root/own/home" "$root/own/runtime" "$root/own/config" "$root/own/cache" \
  "$root/own/data" "$root/own/state"
chmod 711 "$root" "$root/own" "$root/own/tmp"
export TMPDIR="$root/own/tmp" HOME="$root/own/home" XDG_RUNTIME_DIR="$root/own/runtime" \
  XDG_CONFIG_HOME="$root/own/config" XDG_CACHE_HOME="$root/own/cache" XDG_DATA_HOME="$root/own/data" \
  XDG_STATE_HOME="$root/own/state"
