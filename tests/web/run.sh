#!/usr/bin/env bash
# Runs one browser test: tests/web/run.sh TEST.js WALLVIEW_REPLAY [ENGINE]
# Brings the site in build-web/site up to date when emscripten is there (the
# same build as scripts/web build), installs puppeteer-core from the lock
# file into build-web/test-node, and runs the test against Debian's chromium
# (ENGINE chromium, the default) or firefox-esr (ENGINE firefox).
# Exit 77 (skipped) only when the browser, or both emscripten and a built
# site, cannot be had.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
test="$1"
replay="$2"
engine="${3:-chromium}"
build="$top/build-web"
# The browser's binary, from VARIABLE or PATH, into VARIABLE: need VARIABLE NAME
need() {
  local binary="${!1:-$(command -v "$2" || true)}"
  if [ -z "$binary" ] || [ ! -x "$binary" ]; then
    echo "SKIP: no $2 to run the page in (scripts/install-deps --web installs it)"
    exit 77
  fi
  export "$1=$binary"
}
case "$engine" in
  chromium) need WALLVIEW_CHROMIUM chromium ;;
  firefox) need WALLVIEW_FIREFOX firefox-esr ;;
  *) echo "run.sh: no browser engine '$engine' (chromium or firefox)" >&2; exit 64 ;;
esac
export WALLVIEW_BROWSER="$engine"
mkdir -p "$build"
# One test at a time brings the build and the node modules up to date.
exec 9>"$build/.test-lock"
flock 9
if command -v emcc >/dev/null; then
  "$top/scripts/web" build --quiet --no-install
elif [ ! -f "$build/site/wallview.wasm" ]; then
  echo "SKIP: no emscripten to build the page with, and no page built (scripts/install-deps --web installs it)"
  exit 77
fi
modules="$build/test-node"
if [ ! -d "$modules/node_modules/puppeteer-core" ] || ! cmp -s "$here/package-lock.json" "$modules/package-lock.json"; then
  rm -rf "$modules"
  mkdir -p "$modules"
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi
flock -u 9
NODE_PATH="$modules/node_modules" exec node "$test" "$build/site" "$replay"
