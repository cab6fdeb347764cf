#!/usr/bin/env bash
# Installs the Debian packages of the asked purposes (as root), or prints the exact apt-get line for the
# missing ones and stops.
#
#   bash tools/setup.sh GROUP...         install the groups' packages: play video test web arm fuzz regen
#                                        measure release, or all (no group at all means all, as before)
#   bash tools/setup.sh --list [GROUP...]  print each group and its packages
#   bash tools/setup.sh --sizes ROOT     as root: for every group, what installing it would add to the Debian
#                                        system in the folder ROOT (a minimal one, see docs/setup.md), as a
#                                        Markdown table: packages and their installed and download sizes
set -euo pipefail
. "$(dirname "$0")/lib/packages.sh"

usage() { sed -n '5,10s/^# \{0,1\}//p' "$0" >&2; }

# The groups asked for, checked, in "groups"; every group when none is named.
check_groups() {
  local g
  groups=("$@")
  [ $# -gt 0 ] || groups=("${jr_group_names[@]}")
  for g in "${groups[@]}"; do
    jr_group "$g" >/dev/null || { echo "setup.sh: no group \"$g\" (groups: ${jr_group_names[*]})" >&2; exit 2; }
  done
}

# What installing the packages of the arguments adds to the system in ROOT: apt's simulated install there,
# and the sizes of the packages it would unpack. Prints "packages installed-KiB download-bytes".
measure() {
  local root=$1
  shift
  chroot "$root" apt-get install -s -q --no-install-recommends "$@" 2>/dev/null |
    sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1=\2/p' >"$root/tmp/jr-inst"
  if [ ! -s "$root/tmp/jr-inst" ]; then echo "0 0 0"; return; fi
  # xargs keeps each apt-cache call within the command line's length.
  chroot "$root" sh -c 'xargs apt-cache show --no-all-versions < /tmp/jr-inst' |
    awk -v n="$(wc -l <"$root/tmp/jr-inst")" '
      /^Installed-Size:/ { kib += $2 } /^Size:/ { bytes += $2 }
      END { printf "%d %d %d\n", n, kib, bytes }'
}

case ${1:-} in
  -h | --help) usage; exit 0 ;;
  --list)
    shift
    check_groups "$@"
    for g in "${groups[@]}"; do echo "$g: $(jr_group "$g" | tr '\n' ' ')"; done
    exit 0 ;;
  --sizes)
    root=${2:?usage: bash tools/setup.sh --sizes ROOT}
    [ "$(id -u)" -eq 0 ] || { echo "setup.sh --sizes: needs root (it runs apt-get in a chroot)" >&2; exit 1; }
    chroot "$root" apt-get update -q >/dev/null
    # A fresh machine has no npm of its own: the browser list then asks for Debian's.
    case " ${jr_packages_browser[*]} " in *" npm "*) ;; *) jr_packages_browser+=(npm) ;; esac
    echo "| group | what it is for | packages asked for | packages installed | installed size | download |"
    echo "|---|---|---|---:|---:|---:|"
    for g in "${jr_group_names[@]}"; do
      asked=$(jr_group "$g" | tr '\n' ' ')
      read -r n kib bytes < <(measure "$root" $asked)
      what=$(sed -n "s/^  \[$g\]=\"[^\"]*\" *# *//p" "$(dirname "$0")/lib/packages.sh")
      [ "$g" = all ] && what="every list"
      [ "$g" = all ] && asked="(every list above)"
      # Installed-Size counts KiB; both sizes are given in decimal units.
      printf '| `%s` | %s | %s | %d | %s GB | %d MB |\n' "$g" "$what" "${asked% }" "$n" \
        "$(awk -v k="$kib" 'BEGIN { printf "%.2f", k * 1024 / 1e9 }')" "$((bytes / 1000000))"
    done
    rm -f "$root/tmp/jr-inst"
    exit 0 ;;
  -*) usage; exit 2 ;;
esac

check_groups "$@"
packages=()
for g in "${groups[@]}"; do mapfile -t -O "${#packages[@]}" packages < <(jr_group "$g"); done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')
jr_install "${packages[@]}"
