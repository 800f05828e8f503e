#!/usr/bin/env bash
# Builds everything (warnings are errors) and runs every test. Usage: scripts/test.sh [preset]
# The preset is one of CMakePresets.json's: debug (default), release, asan, tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-debug}"

bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$(nproc)"
ctest --preset "$preset" --parallel "$(nproc)"
