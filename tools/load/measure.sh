#!/usr/bin/env bash
# What the server holds on this machine: one replica on SQLite, one on PostgreSQL and four
# on PostgreSQL, each under pelmora-load at rising rates, every step on a fresh database
# with the count check. A step is held when p99 (from the scheduled time) is under the
# limit, nothing failed, the achieved rate is within 5 % of the asked one and the check
# found nothing lost or doubled. Prints one table row per step and the highest rate held
# per configuration. Starts its own PostgreSQL cluster (tools/pg-cluster.sh) and its own
# replicas, and stops and removes them on the way out. Not part of CI: minutes long.
#
#   tools/load/measure.sh [--build DIR] [--seconds S] [--rates "100 200 ..."] [--p99 MS]
#                         [--configs "sqlite-1 pg-1 pg-4"] [--players N] [--connections N]
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/release"
seconds=60
rates="100 200 400 800 1200 1600 2400 3200"
p99_limit=50
configs="sqlite-1 pg-1 pg-4"
players=200
connections=64

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2 ;;
    --seconds) seconds=$2 ;;
    --rates) rates=$2 ;;
    --p99) p99_limit=$2 ;;
    --configs) configs=$2 ;;
    --players) players=$2 ;;
    --connections) connections=$2 ;;
    *) echo "usage: $0 [--build DIR] [--seconds S] [--rates \"R ...\"] [--p99 MS] [--configs \"sqlite-1 pg-1 pg-4\"] [--players N] [--connections N]" >&2; exit 2 ;;
  esac
  shift 2
done

server="$build/pelmora-server"
load="$build/pelmora-load"
for b in "$server" "$load"; do
  [ -x "$b" ] || { echo "measure: $b is missing: cmake --preset release && cmake --build --preset release" >&2; exit 2; }
done

work=$(mktemp -d)
cluster=""
pids=()

stop_replicas() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_replicas
  if [ -n "$cluster" ]; then "$root/tools/pg-cluster.sh" stop "$cluster" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts one replica on db $1; its port goes to the array ports.
start_replica() {
  local out="$work/replica-${#pids[@]}.out"
  "$server" --db "$1" --port 0 >"$out" 2>"$out.err" &
  pids+=($!)
  local i
  for i in $(seq 1 200); do
    # A whole line (ended by its newline), so the port is not read half written.
    if [ "$(wc -l <"$out")" -ge 1 ]; then
      local port
      port=$(head -n 1 "$out" | sed -n 's/.*listening on [^ ]*:\([0-9][0-9]*\)$/\1/p')
      [ -n "$port" ] || break
      ports+=("$port")
      return 0
    fi
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  echo "measure: a replica did not start:" >&2
  cat "$out.err" >&2
  exit 1
}

pg_url=""
step=0
# A fresh database for one step in $db: a SQLite file, or a new database on the cluster
# (started on first use).
fresh_db() {
  step=$((step + 1))
  if [ "$1" = sqlite ]; then
    db="$work/step-$step.db"
    return
  fi
  if [ -z "$cluster" ]; then
    cluster=$(mktemp -d)
    pg_url=$("$root/tools/pg-cluster.sh" start "$cluster")
  fi
  local name="measure_$step" socket port
  socket=$(sed -n 's/.*host=\([^&]*\).*/\1/p' <<<"$pg_url")
  port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$pg_url")
  psql -q -h "$socket" -p "$port" -U postgres -d postgres -c "CREATE DATABASE $name" >/dev/null
  db="${pg_url/\/postgres\?/\/$name?}"
}

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

echo "pelmora-load measurement: $(nproc) cores, ${seconds}s per step, held = p99 < ${p99_limit} ms, no error, achieved >= 95 %, check passed"
printf '%-9s %7s %9s %8s %8s %7s %-7s %s\n' config rate achieved p50_ms p99_ms errors check held
summary=()
for config in $configs; do
  engine=${config%-*}
  replicas=${config#*-}
  [ "$engine" = sqlite ] || [ "$engine" = pg ] || { echo "measure: unknown config $config" >&2; exit 2; }
  best="none"
  for rate in $rates; do
    fresh_db "$engine"
    ports=()
    for _ in $(seq 1 "$replicas"); do start_replica "$db"; done
    args=()
    for p in "${ports[@]}"; do args+=(--target "http://127.0.0.1:$p"); done
    set +e
    out=$("$load" "${args[@]}" --rate "$rate" --seconds "$seconds" --players "$players" \
      --connections "$connections" --check-db "$db" 2>&1)
    set -e
    stop_replicas
    line=$(grep '^summary ' <<<"$out" | tail -n 1 || true)
    if [ -z "$line" ]; then
      printf '%-9s %7s %9s %8s %8s %7s %-7s %s\n' "$config" "$rate" - - - - - "no (run failed)"
      grep 'pelmora-load' <<<"$out" >&2 || true
      break
    fi
    achieved=$(field achieved "$line"); p50=$(field p50 "$line"); p99=$(field p99 "$line")
    errors=$(field errors "$line"); check=$(field check "$line")
    held=$(awk -v a="$achieved" -v r="$rate" -v p="$p99" -v l="$p99_limit" -v e="$errors" -v c="$check" \
      'BEGIN { print (p < l && e == 0 && a >= 0.95 * r && c == "passed") ? "yes" : "no" }')
    printf '%-9s %7s %9s %8s %8s %7s %-7s %s\n' "$config" "$rate" "$achieved" "$p50" "$p99" "$errors" "$check" "$held"
    # Why a step was not held: its errors and, for a failed check, what the check found.
    if [ "$held" != yes ]; then grep '^error ' <<<"$out" | sed "s/^/  $config $rate: /" || true; fi
    if [ "$check" != passed ]; then grep '^check' <<<"$out" >&2 || true; fi
    [ "$held" = yes ] || break
    best=$rate
  done
  summary+=("$config: highest rate held $best/s")
done
printf '%s\n' "${summary[@]}"
