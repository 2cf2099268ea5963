# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the install tests: `need PACKAGE...` installs those that are missing, for a test
# run on its own (scripts/deps installs them all beforehand).
. "$(dirname "$0")/../../scripts/packages.sh"
