#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and load runs, listening only on a Unix socket
# inside its own folder (no TCP port, nothing shared with the machine's clusters).
#   tools/pg-cluster.sh start DIR   makes and starts a cluster in the empty folder DIR (e.g.
#                                   from mktemp -d) and prints its URL on standard output
#   tools/pg-cluster.sh stop DIR    stops it and removes DIR with everything in it
# Run as root, the cluster runs as the unprivileged user nobody (PostgreSQL refuses root).
# Clients connect as the superuser "postgres" without a password (trust on the socket only).
set -euo pipefail

PORT=5432  # names the socket file only: nothing listens on TCP

bindir() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -z "$dir" ] || [ ! -x "$dir/initdb" ]; then
    echo "pg-cluster: no PostgreSQL server binaries under /usr/lib/postgresql (run tools/setup-deps.sh)" >&2
    exit 1
  fi
  echo "$dir"
}

# Runs a command as the cluster's owner: nobody when we are root, else ourselves.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    if command -v runuser >/dev/null; then
      runuser -u nobody -- "$@"
    else
      setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    fi
  else
    "$@"
  fi
}

usage() {
  echo "usage: tools/pg-cluster.sh start|stop DIR" >&2
  exit 2
}

[ $# -eq 2 ] || usage
command=$1
if [ "$command" = stop ] && [ ! -d "$2" ]; then
  exit 0
fi
dir=$(cd "$2" && pwd)

case "$command" in
  start)
    bin=$(bindir)
    if [ "$(id -u)" -eq 0 ]; then
      chown nobody "$dir"
    fi
    chmod 700 "$dir"
    cd "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # Small and quick: a socket in the folder, no TCP, no durability needed for tests.
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -p $PORT -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    echo "postgresql://postgres@/postgres?host=$dir&port=$PORT"
    ;;
  stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
      bin=$(bindir)
      cd "$dir"
      as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *)
    usage
    ;;
esac
