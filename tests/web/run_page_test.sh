#!/usr/bin/env bash
# The browser tests of the page, in two steps that CTest runs as a fixture:
#   run_page_test.sh install WORK_DIR                 npm ci of puppeteer-core into WORK_DIR
#   run_page_test.sh test WORK_DIR SCRIPT [OPTIONS]   tests/web/SCRIPT in the system's Chromium
# Without node, npm or Chromium a test is skipped (status 77), except in CI
# (CI set), whose machine scripts/setup.sh gives them: there it fails.
#   run_page_test.sh missing WHAT                     skips (or in CI fails) for WHAT
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
step="$1"

missing() {
  if [ -n "${CI:-}" ]; then
    echo "error: $1; scripts/setup.sh installs it" >&2
    exit 1
  fi
  echo "skipped: $1" >&2
  exit 77
}

[ "$step" = missing ] && missing "$2"
work="$2"
command -v node >/dev/null || missing "node is not installed"
command -v npm >/dev/null || missing "npm is not installed"

case "$step" in
  install)
    mkdir -p "$work"
    cp "$here/package.json" "$here/package-lock.json" "$here/.npmrc" "$work/"
    # npm ci wipes node_modules; run it only when the lock file changed, so
    # that a build folder once set up needs no registry again.
    if ! cmp -s "$work/package-lock.json" "$work/node_modules/.installed-lock.json"; then
      (cd "$work" && npm ci --no-audit --no-fund --prefer-offline)
      cp "$work/package-lock.json" "$work/node_modules/.installed-lock.json"
    fi
    ;;
  test | cross_site)
    script=page_test.cjs
    [ "$step" = cross_site ] && script=cross_site_test.cjs
    chromium="${TRACTUS_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
    [ -n "$chromium" ] && [ -x "$chromium" ] || missing "no chromium on the PATH (or set TRACTUS_CHROMIUM)"
    [ -d "$work/node_modules/puppeteer-core" ] || missing "puppeteer-core is not installed in $work"
    cp "$here"/*.cjs "$here"/*.js "$work/"
    exec node "$work/$3" --chromium "$chromium" "${@:4}"
    ;;
  *)
    echo "usage: run_page_test.sh install WORK_DIR | test WORK_DIR SCRIPT [OPTIONS] | missing WHAT" >&2
    exit 2
    ;;
esac
