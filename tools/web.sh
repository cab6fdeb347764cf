#!/usr/bin/env bash
# Builds the demo for the browser into build-web/ (index.html, .js, .wasm and .data holding data/) and, with
# --serve, serves it on a free local port and prints the address.
#
#   bash tools/web.sh            # set-up and build
#   bash tools/web.sh --serve    # then serve build-web/ on 127.0.0.1 until Ctrl+C
set -euo pipefail
cd "$(dirname "$0")/.."

serve=0
for a in "$@"; do
  case $a in
    --serve) serve=1 ;;
    *) echo "usage: bash tools/web.sh [--serve]" >&2; exit 2 ;;
  esac
done

# emscripten carries its own SDL 1.2 and needs nothing else: the set-up's "web" group.
command -v emcc >/dev/null || bash tools/setup.sh web
command -v emcc >/dev/null || { echo "web.sh: emcc is missing (Debian package emscripten)" >&2; exit 1; }

# Debian's emcc finds its JavaScript tools (acorn, terser) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S web -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j"${JOBS:-$(nproc)}"

total=$(cat build-web/index.html build-web/index.js build-web/index.wasm build-web/index.data | wc -c)
echo "web.sh: build-web/index.html and its .js, .wasm and .data: $total bytes in all"

[ $serve -eq 1 ] || exit 0
cd build-web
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
