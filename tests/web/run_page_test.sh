#!/usr/bin/env bash
# The browser tests of the page, in steps that CTest runs behind a fixture:
#   run_page_test.sh install WORK_DIR                npm ci of puppeteer-core into WORK_DIR
#   run_page_test.sh test WORK_DIR TOOL DATA         the page test in the system's Chromium
#   run_page_test.sh cross_site WORK_DIR TOOL DATA   other sites' requests, in Chromium
# Without node, npm or Chromium the test is skipped (status 77), except in CI
# (CI set), whose machine scripts/setup.sh gives them: there it fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
step="$1"
work="$2"

missing() {
  if [ -n "${CI:-}" ]; then
    echo "error: $1; scripts/setup.sh installs it" >&2
    exit 1
  fi
  echo "skipped: $1" >&2
  exit 77
}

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
    cp "$here/$script" "$work/"
    exec node "$work/$script" --tool "$3" --chromium "$chromium" --data "$4" "${@:5}"
    ;;
  *)
    echo "usage: run_page_test.sh install|test|cross_site WORK_DIR [TOOL DATA [--screenshot FILE]]" >&2
    exit 2
    ;;
esac
