#!/usr/bin/env bash
# Builds the program and starts it. On first start its "DictionaryGroupFolder" (beside the program)
# receives the generated sample dictionaries, so there is something to read at once.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
# Only what is started here: the program and the sample generator, not the tests and benchmarks.
cmake --build --preset release --parallel "$(nproc)" --target Folivant2 make_sample_dictionaries

bin=build/release/src
groups="$bin/DictionaryGroupFolder"
if [ ! -d "$groups" ] || [ -z "$(ls -A "$groups" 2>/dev/null)" ]; then
  "build/release/tests/support/make_sample_dictionaries" "$bin"
fi
# Word definitions come from a DICT server on 127.0.0.1:2628; start dictd when nothing answers there.
bash scripts/start-dictd.sh
exec "$bin/Folivant2" "$@"
