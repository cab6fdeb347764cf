#!/usr/bin/env bash
# Installs the Debian packages that building, testing and regenerating the demo need (as root), or prints
# the exact apt-get line to run and stops.
set -euo pipefail
. "$(dirname "$0")/lib/packages.sh"
jr_install "${jr_packages_build[@]}" "${jr_packages_test[@]}" "${jr_packages_window[@]}" "${jr_packages_peers[@]}" \
  "${jr_packages_measure[@]}" "${jr_packages_fuzz[@]}" "${jr_packages_cgm[@]}" "${jr_packages_generators[@]}" \
  "${jr_packages_arm[@]}" "${jr_packages_web[@]}" "${jr_packages_video[@]}"
