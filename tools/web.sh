#!/usr/bin/env bash
# Builds the demo for the browser into build-web/ (index.html, .js, .wasm and .data holding data/) and, with
# --serve, serves it on a free local port and prints the address.
#
#   bash tools/web.sh                # set-up and build
#   bash tools/web.sh --serve        # then serve build-web/ on 127.0.0.1 until Ctrl+C
#   bash tools/web.sh --out DIR      # build into DIR instead (the browser test builds inside its own build)
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."

serve=0
out=build-web
while [ $# -gt 0 ]; do
  case $1 in
    --serve) serve=1; shift ;;
    --out)
      [ $# -ge 2 ] && [ -n "$2" ] || { echo "web.sh: --out needs a folder" >&2; exit 2; }
      case $2 in /*) out=$2 ;; *) out=$here/$2 ;; esac  # named from where it was started
      shift 2 ;;
    *) echo "usage: bash tools/web.sh [--serve] [--out DIR]" >&2; exit 2 ;;
  esac
done

# emscripten carries its own SDL 1.2 and needs nothing else: the set-up's "web" group.
command -v emcc >/dev/null || bash tools/setup.sh web
command -v emcc >/dev/null || { echo "web.sh: emcc is missing (Debian package emscripten)" >&2; exit 1; }

# Debian's emcc finds its JavaScript tools (acorn, terser) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S web -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"${JOBS:-$(nproc)}"

total=$(cat "$out"/index.html "$out"/index.js "$out"/index.wasm "$out"/index.data | wc -c)
echo "web.sh: $out/index.html and its .js, .wasm and .data: $total bytes in all"

[ $serve -eq 1 ] || exit 0
cd "$out"
exec python3 - <<'EOF'
import http.server, socketserver
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, '.wasm': 'application/wasm',
                      '.js': 'text/javascript', '.data': 'application/octet-stream'}
with socketserver.TCPServer(('127.0.0.1', 0), Handler) as server:
    print(f'web.sh: serving the demo at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
EOF
