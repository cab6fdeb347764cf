#!/usr/bin/env bash
# Packs the page for release: the browser build's files and a few lines on serving them, under one folder
# jiverocket-VERSION-web/ in OUT_DIR/jiverocket-VERSION-web.zip, and prints the zip's path. tools/release.sh
# and the browser test both pack it here, so what the suite serves is what ships.
#
#   bash tools/web-zip.sh PAGE_DIR README OUT_DIR
set -euo pipefail
[ $# = 3 ] || { echo "usage: bash tools/web-zip.sh PAGE_DIR README OUT_DIR" >&2; exit 2; }
page=$1 readme=$2 out=$3
src=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(jiverocket VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || { echo "web-zip.sh: no project version in CMakeLists.txt" >&2; exit 1; }

# Everything the page loads: the page, its script, its WebAssembly, the demo's files and the icon it links.
files=(index.html index.js index.wasm index.data favicon.png)
for f in "${files[@]}"; do
  [ -s "$page/$f" ] || { echo "web-zip.sh: $page/$f is missing (bash tools/web.sh builds it)" >&2; exit 1; }
done
[ -s "$readme" ] || { echo "web-zip.sh: $readme is missing" >&2; exit 1; }

name=jiverocket-$version-web
mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d "$out/.web-XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
for f in "${files[@]}"; do cp "$page/$f" "$stage/$name/"; done
cp "$readme" "$stage/$name/README.txt"
(cd "$stage" && cmake -E tar cf "$name.zip" --format=zip "$name")
mv -f "$stage/$name.zip" "$out/$name.zip"
echo "$out/$name.zip"
