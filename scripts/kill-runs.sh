#!/usr/bin/env bash
# Kill -9 runs: starts the career bot again and again on the same stores and kills it (SIGKILL)
# at a random moment of its career, then checks what a player would find at the next start:
#   - both stores (prefs.sqlite, analytics.sqlite) open and pass SQLite's integrity check, and the
#     game itself opens them without a warning;
#   - "MC" is never below the value read after the previous kill (a committed mission stays), and
#     "TutorialCompleted", once 1, stays 1.
# A career that the bot wins (MC = 4) is set aside and the next one starts on fresh stores.
#
#   scripts/kill-runs.sh [KILLS] [SEED] [LANES]     (defaults 1000, 1, 3)
#
# The kills run in LANES parallel lanes, each on stores of its own; moments are drawn evenly from
# 0 to 4 s of the bot's headless run (a whole career takes about 6 s) by bash's generator seeded
# with SEED + lane. Needs the release build (build/stormcity) and the sqlite3 command.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
seed=${2:-1}
lanes=${3:-3}
game=${STORMCITY_GAME:-build/stormcity}  # another copy of the game may be named
[ -x "$game" ] || { echo "kill-runs: build the release first (cmake --build --preset release)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "kill-runs: needs the sqlite3 command" >&2; exit 2; }
work=$(mktemp -d /tmp/stormcity-kills.XXXXXX)

# The integer stored under a key, 0 when absent (as the game reads it).
stored() { sqlite3 -batch "$1/prefs.sqlite" "SELECT coalesce((SELECT value FROM prefs WHERE key = '$2'), 0);"; }

lane() {
  local lane=$1 count=$2 log=$work/lane$1.log
  local career=1 data=$work/lane$1-career1 lastMC=0 lastTC=0
  RANDOM=$((seed + lane))
  mkdir -p "$data"
  for ((i = 1; i <= count; i++)); do
    local delay
    delay=$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", r / 32767 * 4 }')
    "$game" --headless --bot --data-dir "$data" >/dev/null 2>"$work/lane$lane.run" &
    local pid=$!
    sleep "$delay"
    local killed=1
    kill -9 "$pid" 2>/dev/null || killed=0  # 0: the run had already ended by itself
    wait "$pid" 2>/dev/null || true
    local verdict=ok
    for store in prefs analytics; do
      [ -e "$data/$store.sqlite" ] || continue
      local check
      check=$(sqlite3 -batch "$data/$store.sqlite" "PRAGMA integrity_check;" 2>&1 || true)
      [ "$check" = ok ] || verdict="store $store.sqlite: $check"
    done
    # The game's own opening of the stores: a store it cannot use gives a warning naming it.
    if "$game" --headless --seconds 0.05 --data-dir "$data" 2>&1 >/dev/null | grep -E '^\[warning\].*sqlite' >"$work/lane$lane.open"; then
      verdict="the game could not use a store: $(head -1 "$work/lane$lane.open")"
    fi
    local mc tc
    mc=$(stored "$data" MC 2>/dev/null || echo -1)
    tc=$(stored "$data" TutorialCompleted 2>/dev/null || echo -1)
    [ "$mc" -ge "$lastMC" ] || verdict="MC went down from $lastMC to $mc"
    [ "$tc" -ge "$lastTC" ] || verdict="TutorialCompleted lost ($lastTC, now $tc)"
    echo "$lane $career $i $delay $killed $mc $tc $verdict" >>"$log"
    lastMC=$mc
    lastTC=$tc
    if [ "$mc" -ge 4 ]; then  # career won: the next one on fresh stores
      career=$((career + 1))
      data=$work/lane$lane-career$career
      mkdir -p "$data"
      lastMC=0
      lastTC=0
    fi
  done
}

per=$(((kills + lanes - 1) / lanes))
pids=()
for ((l = 1; l <= lanes; l++)); do
  n=$per
  [ $((per * l)) -le "$kills" ] || n=$((kills - per * (l - 1)))
  lane "$l" "$n" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

cat "$work"/lane*.log >"$work/all.log"
total=$(wc -l <"$work/all.log")
killedCount=$(awk '$5 == 1' "$work/all.log" | wc -l)
bad=$(awk '$8 != "ok"' "$work/all.log" | wc -l)
careers=$(awk '{ print $1 "-" $2 }' "$work/all.log" | sort -u | wc -l)
won=$(awk '$6 >= 4 { print $1 "-" $2 }' "$work/all.log" | sort -u | wc -l)
echo "kill-runs: $total runs, $killedCount killed with SIGKILL (the others ended first), $careers careers ($won won along the way)"
echo "kill-runs: MC after each kill: $(awk '{ print $6 }' "$work/all.log" | sort -n | uniq -c | awk '{ printf "%s x%s  ", $2, $1 }')"
if [ "$bad" -eq 0 ]; then
  echo "kill-runs: every store opened and passed its check; MC never went down; TutorialCompleted never lost"
else
  echo "kill-runs: $bad faults:"
  awk '$8 != "ok"' "$work/all.log" | head -20
fi
echo "kill-runs: details in $work/all.log (lane career run delay killed MC TutorialCompleted verdict)"
[ "$bad" -eq 0 ]
