#!/bin/sh
# The archive's launcher: starts bin/jiverocket from the folder that holds the demo's data/, wherever the
# archive was unpacked, whatever folder it is started from, and through links to it (one in ~/bin, say).
# ./jiverocket -w runs it in a window of the largest whole scale that fits the desktop (JR_SCALE or --scale
# say otherwise).
self=$0
case $self in
  */*) ;;
  *) self=$(command -v -- "$self") || exit 1 ;;  # found on PATH
esac
# The launcher itself, not the link that named it: each link is followed from the folder it lies in.
while [ -L "$self" ]; do
  link=$(readlink -- "$self") || exit 1
  case $link in
    /*) self=$link ;;
    *) self=${self%/*}/$link ;;
  esac
done
top=$(cd -P -- "${self%/*}" && pwd) || exit 1
cd -- "$top/share/jiverocket" || exit 1
if [ "${1-}" = -w ]; then
  JR_SCALE=${JR_SCALE:-fit}
  export JR_SCALE
fi
exec ../../bin/jiverocket "$@"
