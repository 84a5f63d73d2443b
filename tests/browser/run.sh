#!/bin/sh
# Runs the browser test of the live receiver's page against the
# novti-receiver of BUILD_DIR. Usage: tests/browser/run.sh BUILD_DIR
set -e
build=$(cd "${1:?usage: tests/browser/run.sh BUILD_DIR}" && pwd)
cd "$(dirname "$0")"
# npm ci when the installed packages are missing or older than the lock file.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node receiver_page.test.js "$build"
