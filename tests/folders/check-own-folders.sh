#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether the tests kept to folders of their own: `before LIST` runs ahead of every test and
# `after LIST` once all are done, and fails naming what appeared meanwhile in the shared
# temporary folders or the home folder that the suite's programs, or the libraries and tools
# they run, make there when nobody tells them where. Only such names count, and only this
# user's files: other programs at work on the machine meanwhile change nothing here. A test's
# own folder (rastelle-tests-<process>-…) counts once its process is gone.
set -eu
mode=$1
list=$2
uid=$(id -u)

# The names: the program's work folders, the tests' folders, its settings file and converter
# log, Qt's runtime folder and settings, fontconfig's cache, lintian's databases, and the
# path lists ($PATH) that a batch file's expansion makes into folder names.
ours() {
  while IFS= read -r path; do
    case ${path##*/} in
      rastelle* | Harrowind* | runtime-* | QtProject* | fontconfig | mldbm-* | *:*) printf '%s\n' "$path" ;;
    esac
  done
}
listing() {
  for place in /tmp /var/tmp ${TMPDIR:-}; do
    [ -d "$place" ] && find "$place" -mindepth 1 -maxdepth 1 -user "$uid" 2>/dev/null
  done
  # ~/.config/X, ~/.cache/X, ~/.local/share/X and what lies beside them.
  [ -d "${HOME:-}" ] && find "$HOME" -mindepth 1 -maxdepth 3 -user "$uid" 2>/dev/null
  true
}
still_running() {
  case ${1##*/} in
    rastelle-tests-*) process=${1##*/rastelle-tests-}; kill -0 "${process%%-*}" 2>/dev/null ;;
    *) false ;;
  esac
}

case $mode in
  before) listing | ours | LC_ALL=C sort -u >"$list" ;;
  after)
    [ -f "$list" ] || { echo "no listing from before the tests: $list"; exit 1; }
    left=$(listing | ours | LC_ALL=C sort -u | LC_ALL=C comm -13 "$list" - | while IFS= read -r path; do
      still_running "$path" || printf '%s\n' "$path"
    done)
    rm -f "$list"
    [ -z "$left" ] || { printf 'written outside the tests'"'"' own folders:\n%s\n' "$left"; exit 1; }
    echo "nothing written outside the tests' own folders"
    ;;
  *) echo "usage: check-own-folders.sh before|after LIST" >&2; exit 2 ;;
esac
