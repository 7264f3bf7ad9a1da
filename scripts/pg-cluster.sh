#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and benchmarks, on a Unix socket only.
#   scripts/pg-cluster.sh start DIR   prints the address ("postgresql:///postgres?host=DIR&user=postgres")
#   scripts/pg-cluster.sh stop DIR
#   scripts/pg-cluster.sh down DIR | up DIR | restart DIR   (a database that goes away and comes back)
set -euo pipefail
cmd=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_postgres() {
  if [ "$(id -un)" = postgres ]; then "$@"
  elif [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"
  else sudo -u postgres "$@"; fi
}
case "$cmd" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir" || sudo chown postgres "$dir"
    as_postgres "$bin/initdb" -D "$dir/db" -A trust -E UTF8 --locale C.UTF-8 >"$dir/initdb.log" 2>&1
    "$0" up "$dir"
    echo "postgresql:///postgres?host=$dir&user=postgres"
    ;;
  up)
    # Scratch data: durability settings off, room for the parallel test servers' pools.
    as_postgres "$bin/pg_ctl" -D "$dir/db" -w -l "$dir/log" \
      -o "-k $dir -c listen_addresses='' -c max_connections=400 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null
    ;;
  down)
    as_postgres "$bin/pg_ctl" -D "$dir/db" -w -m fast stop >/dev/null
    ;;
  restart)
    as_postgres "$bin/pg_ctl" -D "$dir/db" -w -m fast restart >/dev/null
    ;;
  stop)
    as_postgres "$bin/pg_ctl" -D "$dir/db" -m immediate stop >/dev/null 2>&1 || true
    ;;
esac
