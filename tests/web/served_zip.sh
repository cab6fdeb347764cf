# The page's zip as a visitor gets it: unpacked, served from its folder by python3 -m http.server on a free
# port of 127.0.0.1 and opened in headless Chromium, it loads with every file found (any answer of 400 or
# more fails), starts on a click and plays on. Run by release_test on the release's zip and by the browser
# test on the zip it packs with tools/web-zip.sh, as the release does.
#   bash tests/web/served_zip.sh ZIP NODE_MODULES_DIR
set -u
zip=$1 modules=$2
work=$(mktemp -d)
set -m   # the server leads a process group of its own, which the kill ends whole
server=
trap '[ -n "$server" ] && kill -- -"$server" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

src=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(jiverocket VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
web_name=jiverocket-$version-web
[ "$(basename "$zip")" = "$web_name.zip" ] || fail "the page's zip is named $(basename "$zip"), not $web_name.zip"
mkdir "$work/web" && cmake -E chdir "$work/web" cmake -E tar xf "$zip" || fail "cannot unpack $zip"
[ "$(ls "$work/web")" = "$web_name" ] || fail "the page's zip does not unpack into one folder $web_name"
for f in index.html index.js index.wasm index.data favicon.png README.txt; do
  [ -s "$work/web/$web_name/$f" ] || fail "the page's zip lacks $f"
done
# The README's way of serving is the one tried below.
grep -q 'python3 -m http.server' "$work/web/$web_name/README.txt" || fail "the zip's README does not say how to serve it"
{ command -v chromium >/dev/null && command -v node >/dev/null; } || fail "chromium and node are needed to try the page"
[ -f "$modules/playwright-core/package.json" ] || fail "no playwright-core in $modules"

# Python's own server on a free port of the loopback: the port it took is in its first line.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/web/$web_name" >"$work/http.log" 2>&1 &
server=$!
port=
for i in $(seq 1 100); do
  port=$(sed -n 's/^Serving HTTP on 127.0.0.1 port \([0-9]*\).*/\1/p' "$work/http.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/http.log"; fail "python3 -m http.server did not start"; }
NODE_PATH=$modules node - "http://127.0.0.1:$port/" <<'SCRIPT' || { cat "$work/http.log"; fail "the served page did not start"; }
// Opens the served page in headless Chromium, clicks it, and waits for the demo to play.
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
(async () => {
  const url = process.argv[2];
  const browser = await chromium.launch({
    executablePath: execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
  });
  const page = await browser.newPage({ viewport: { width: 1000, height: 720 } });
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.on('requestfailed', r => errors.push(`${r.url()}: ${r.failure().errorText}`));
  page.on('response', r => { if (r.status() >= 400) errors.push(`${r.url()}: ${r.status()}`); });
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  const state = () => page.evaluate(() => (typeof Module !== 'undefined' && Module._web_state_now)
    ? { state: Module._web_state_now(), frames: Module._web_frames(), position: Module._web_position() } : null);
  const waitFor = async (test, what) => {
    for (const end = Date.now() + 30000; Date.now() < end; await new Promise(r => setTimeout(r, 100))) {
      const s = await state().catch(() => null);
      if (s && test(s)) return s;
    }
    throw new Error(`timed out waiting for ${what}`);
  };
  try {
    await page.goto(url);
    await waitFor(s => s.state === 0, 'the page to load');
    const box = await page.locator('#canvas').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const first = await waitFor(s => s.state === 2 && s.frames > 0, 'the demo to start');
    const later = await waitFor(s => s.frames > first.frames + 30 && s.position > first.position, 'the music to move on');
    if (errors.length) throw new Error(`the page reported: ${errors.join('; ')}`);
    console.log(`ok: the served page loads every file and plays (${later.frames} frames, music position ${later.position})`);
  } catch (e) {
    console.log(`FAIL: ${e.message}`);
    process.exitCode = 1;
  }
  await browser.close();
})();
SCRIPT
kill -- -"$server" 2>/dev/null; wait "$server" 2>/dev/null; server=
echo "ok: $(basename "$zip") unpacks into $web_name and its page starts when served"
