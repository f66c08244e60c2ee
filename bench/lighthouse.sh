#!/usr/bin/env bash
# Lighthouse's mobile run (slow 4G and a 4x slower processor, simulated) against the page as
# scripts/web --serve serves it (compressed), with Debian's Chromium: the four category
# scores, the metrics and the audits that do not pass. The time to the main menu under
# those conditions, applied for real, is `node bench/web.mjs --only-slow` (the simulation
# does not see the game's own first screen, and Lighthouse's own applied throttling gives
# up on a page this size before the menu).
#   bench/lighthouse.sh [OUT_DIR]    (default build/lighthouse-out; needs build/web)
# Lighthouse (pinned below) is installed into build/lighthouse from the npm registry.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/lighthouse-out}")
site=${TESSELLON_SITE:-build/web}
version=12.8.2
mkdir -p "$out" build/lighthouse
if [ ! -x build/lighthouse/node_modules/.bin/lighthouse ] ||
  [ "$(node -p "require('./build/lighthouse/node_modules/lighthouse/package.json').version")" != "$version" ]; then
  (cd build/lighthouse && { [ -f package.json ] || echo '{"private": true}' >package.json; } &&
    npm install --no-audit --no-fund --loglevel=error "lighthouse@$version")
fi
chromium=${TESSELLON_CHROMIUM:-$(command -v chromium)}
python3 tests/web/serve.py "$site" 0 >"$out/server.txt" &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$out/server.txt" ] && break; sleep 0.1; done
url=$(head -1 "$out/server.txt")
flags="--headless=new --use-gl=swiftshader --enable-unsafe-swiftshader"
[ "$(id -u)" = 0 ] && flags+=" --no-sandbox"
lh() {
  build/lighthouse/node_modules/.bin/lighthouse "$url" --quiet --chrome-path="$chromium" \
    --chrome-flags="$flags" --output=json --max-wait-for-load=120000 "$@"
}
lh --output-path="$out/simulated.json"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
def load(name):
    with open(f"{out}/{name}.json") as f:
        return json.load(f)
sim = load("simulated")
print("scores:", ", ".join(f"{k} {round(c['score'] * 100)}" for k, c in sim["categories"].items()))
a = sim["audits"]
for key in ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
            "cumulative-layout-shift", "speed-index", "interactive"]:
    print(f"  {a[key]['title']}: {a[key].get('displayValue')}")
for cat in ("performance", "accessibility", "best-practices"):
    failed = [r["id"] for r in sim["categories"][cat]["auditRefs"]
              if a[r["id"]].get("score") is not None and a[r["id"]]["score"] < 1
              and a[r["id"]].get("scoreDisplayMode") in ("binary", "numeric", "metricSavings")]
    print(f"  {cat}, not passed: {', '.join(failed) or 'none'}")
PY
