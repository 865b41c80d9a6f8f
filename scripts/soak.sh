#!/usr/bin/env bash
# The soak: CAREERS careers played by the career bot in one process (stormcity --headless --soak),
# with pauses, resumes, restarts and trips home at random moments drawn from SEED; the stored
# progress is reset before each career. Prints the bot's line and the resident memory after each
# career, the memory after the first and the last, and every warning line the run wrote.
#
#   scripts/soak.sh [CAREERS] [SEED]            release build (build/), default 20 careers, seed 1
#   scripts/soak.sh --asan [CAREERS] [SEED]     the sanitizer build (build-asan/) with the leak
#                                               checker on at exit; default 2 careers (about ten
#                                               times slower than the release)
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/stormcity
default=20
if [ "${1:-}" = --asan ]; then
  shift
  game=build-asan/stormcity
  default=2
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
careers=${1:-$default}
seed=${2:-1}
[ -x "$game" ] || { echo "soak: build $game first" >&2; exit 2; }
work=$(mktemp -d /tmp/stormcity-soak.XXXXXX)
status=0
"$game" --headless --soak "$careers" --bot-seed "$seed" --data-dir "$work" >"$work/out" 2>"$work/err" || status=$?
cat "$work/out"
warnings=$(grep -c '^\[warning\]' "$work/err" || true)
echo "soak: $warnings warning lines"
grep '^\[warning\]' "$work/err" | sort | uniq -c | sort -rn | head -20 || true
if grep -q 'LeakSanitizer\|AddressSanitizer\|runtime error' "$work/err"; then
  echo "soak: the sanitizers reported:"
  grep -A8 'LeakSanitizer\|AddressSanitizer\|runtime error' "$work/err" | head -60
  status=1
fi
echo "soak: exit status $status; the run's log in $work/err"
exit "$status"
