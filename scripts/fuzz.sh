#!/usr/bin/env bash
# Runs the fuzz targets of fuzz/ for RUNS inputs each (default 1,000,000), starting from the
# committed seed corpus: scripts/fuzz.sh [TARGET...]; targets: the fuzz/*Fuzz.cpp files by name in
# lower case with underscores (scene, template, scenario, animator_graph, prefs, ...); none: all.
# What a target finds goes to build-fuzz/crashes/TARGET/; new inputs to build-fuzz/corpus/TARGET/
# (the committed corpus is only read).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-1000000}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*Fuzz.cpp; do
    name=$(basename "$f" Fuzz.cpp | sed -E 's/([a-z])([A-Z])/\1_\2/g' | tr 'A-Z' 'a-z')
    targets+=("$name")
  done
fi
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  echo "== fuzz_$t: $runs inputs"
  # A slow input is a fault too (a hang): 10 s is far above any real file's load.
  if ! LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" "build-fuzz/fuzz_$t" -runs="$runs" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t/" "build-fuzz/corpus/$t" "fuzz/corpus/$t"; then
    echo "fuzz_$t found a fault: build-fuzz/crashes/$t/"
    status=1
  fi
done
exit $status
