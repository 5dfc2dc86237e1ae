#!/usr/bin/env bash
# Installs what is missing: Debian packages, then the page's npm packages from the lockfile.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/apt-packages.sh
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
