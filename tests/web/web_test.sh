# The browser test: builds the page (tools/web.sh) and installs its one npm package, both inside the build
# folder, and plays the page in headless Chromium against the frames of this build's capture program.
#   bash tests/web/web_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
out="$build/web_test"
mkdir -p "$out"
page="$build/web"
JOBS=${JOBS:-4} bash "$src/tools/web.sh" --out "$page" >"$out/build.log" 2>&1 || { cat "$out/build.log"; echo "FAIL the page does not build"; exit 1; }
tail -1 "$out/build.log"
total=$(cat "$page"/index.{html,js,wasm,data} | wc -c)
[ "$total" -le 2000000 ] || { echo "FAIL the page is $total bytes, more than 2 MB"; exit 1; }
echo "ok   the page downloads $total bytes in all"
# The package goes into the build folder; npm ci runs again only when the lock file changed.
npm="$build/web-npm"
mkdir -p "$npm"
if ! cmp -s "$src/web/package-lock.json" "$npm/package-lock.json" || [ ! -d "$npm/node_modules" ]; then
  cp "$src/web/package.json" "$src/web/package-lock.json" "$npm/"
  (cd "$npm" && npm ci --no-audit --no-fund >"$out/npm.log" 2>&1) || { cat "$out/npm.log"; echo "FAIL npm ci"; exit 1; }
fi
command -v chromium >/dev/null || { echo "FAIL chromium is not installed (bash tools/setup.sh)"; exit 1; }
# The page's zip, packed as the release packs it and served as a visitor would: a file the page needs and
# the zip leaves out is a 404 here.
zip=$(bash "$src/tools/web-zip.sh" "$page" "$build/packaging/web-README.txt" "$out") || { echo "FAIL the page's zip"; exit 1; }
bash "$src/tests/web/served_zip.sh" "$zip" "$npm/node_modules" || { echo "FAIL the page's zip, served"; exit 1; }
NODE_PATH="$npm/node_modules" exec node "$src/tests/web/web_test.js" "$page" "$build/jiverocket-capture" "$build" "$out"
