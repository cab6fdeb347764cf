# The browser test: builds the page (tools/web.sh), installs its one npm package, and plays the page in
# headless Chromium against the frames of this build's capture program.
#   bash tests/web/web_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
out="$build/web_test"
mkdir -p "$out"
JOBS=${JOBS:-4} bash "$src/tools/web.sh" >"$out/build.log" 2>&1 || { cat "$out/build.log"; echo "FAIL the page does not build"; exit 1; }
tail -1 "$out/build.log"
total=$(cat "$src"/build-web/index.{html,js,wasm,data} | wc -c)
[ "$total" -le 2000000 ] || { echo "FAIL the page is $total bytes, more than 2 MB"; exit 1; }
echo "ok   the page downloads $total bytes in all"
# npm ci again only when the lock file is newer than the installed package.
if [ ! -f "$src/web/node_modules/.package-lock.json" ] || [ "$src/web/package-lock.json" -nt "$src/web/node_modules/.package-lock.json" ]; then
  (cd "$src/web" && npm ci --no-audit --no-fund >"$out/npm.log" 2>&1) || { cat "$out/npm.log"; echo "FAIL npm ci"; exit 1; }
fi
command -v chromium >/dev/null || { echo "FAIL chromium is not installed (bash tools/setup.sh)"; exit 1; }
NODE_PATH="$src/web/node_modules" exec node "$src/tests/web/web_test.js" "$src/build-web" "$build/jiverocket-capture" "$build" "$out"
