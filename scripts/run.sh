#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it (under Xvfb without a display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKWONDORIT_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)" --target kwondorit
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a ./build/kwondorit
fi
exec ./build/kwondorit
