#!/bin/sh
# The archive's launcher: starts bin/jiverocket from the folder that holds the demo's data/, wherever the
# archive was unpacked and whatever folder it is started from. ./jiverocket -w runs it in a window.
case $0 in
  */*) top=${0%/*} ;;
  *) top=. ;;
esac
cd "$top/share/jiverocket" || exit 1
exec ../../bin/jiverocket "$@"
