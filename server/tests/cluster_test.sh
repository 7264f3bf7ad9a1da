#!/usr/bin/env bash
# Two server instances over one PostgreSQL database behind nginx, on loopback: a session made
# through one is served by the other, an event written through one shows in the other's list and
# calendar at once, and due reminders are recorded exactly once while one instance is killed during
# its reminder pass. Needs MIRELUNE_PG_ADDRESS (the test command's throwaway cluster); skipped
# (77) without it.
set -euo pipefail
server=$1
[ -n "${MIRELUNE_PG_ADDRESS:-}" ] || exit 77
command -v nginx >/dev/null || { echo "nginx is missing"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; { wait "$pid"; } 2>/dev/null || true; done
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  psql -q "$admin" -c "DROP DATABASE IF EXISTS $db" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A database of its own in the shared cluster.
admin=${MIRELUNE_PG_ADDRESS}
db=cluster_$$
psql -q "$admin" -c "CREATE DATABASE $db" >/dev/null
address=${admin/\/postgres\?//$db?}
head -c 48 /dev/urandom | base64 | tr -d '\n' >"$work/jwt.key"

start_instance() { # name, extra flags...
  local name=$1
  shift
  mkdir -p "$work/$name"
  "$server" --data "$work/$name" --db "$address" --jwt-secret-file "$work/jwt.key" \
    --backend 127.0.0.1:0 --content 127.0.0.1:0 --dispatch-interval 1 --claim-lease 3 "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 1 100); do grep -q '^content: ' "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^content: ' "$work/$name.out" || { cat "$work/$name.err"; fail "instance $name did not start"; }
}
start_instance a --seed-demo --demo-phone 13866660001 --demo-password demo1234
pid_a=${pids[-1]}
start_instance b
pid_b=${pids[-1]}
port_a=$(sed -n 's#^backend: http://127.0.0.1:##p' "$work/a.out")
port_b=$(sed -n 's#^backend: http://127.0.0.1:##p' "$work/b.out")

# nginx in front, round robin over both.
proxy_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx"
cat >"$work/nginx.conf" <<EOF
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
worker_processes 1;
error_log $work/nginx/error.log;
pid $work/nginx.pid;
events { worker_connections 256; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  upstream backend { server 127.0.0.1:$port_a; server 127.0.0.1:$port_b; keepalive 8; }
  server {
    listen 127.0.0.1:$proxy_port;
    client_max_body_size 64k;
    location / {
      proxy_pass http://backend;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
    }
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx.conf" -g "daemon on;" || fail "nginx did not start"
for _ in $(seq 1 50); do [ -s "$work/nginx.pid" ] && break; sleep 0.1; done

json() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1], {'d': d}))" "$1"; }
call() { # method url token [body]
  curl -sS -X "$1" "$2" -H "Authorization: Bearer $3" -H 'Content-Type: application/json' ${4:+--data "$4"}
}

# Signed in through the proxy; each instance serves the session.
token=$(curl -sS "http://127.0.0.1:$proxy_port/api/auth/login" -H 'Content-Type: application/json' \
  --data '{"username":"13866660001","password":"demo1234"}' | json "d['token']")
for port in "$port_a" "$port_b"; do
  [ "$(call GET "http://127.0.0.1:$port/api/auth/me" "$token" | json "d['phone']")" = 13866660001 ] ||
    fail "instance on $port does not know the session"
done

# B has the list and the month in its cache; A writes; B shows it at once.
count() { call GET "http://127.0.0.1:$1/api/event/getActive/page?page=0&size=10&search=$2" "$token" | json "d['totalElements']"; }
month=$(TZ=Asia/Shanghai date +%-m)
year=$(TZ=Asia/Shanghai date +%Y)
[ "$(count "$port_b" cluster)" = 0 ] || fail "unexpected event"
days_before=$(call GET "http://127.0.0.1:$port_b/api/event/calendar/days?year=$year&month=$month&showDailyData=false" "$token" | json "d['days']")
day=$(( $(TZ=Asia/Shanghai date +%-d) == 28 ? 27 : 28 ))
body=$(printf '{"title":"cluster check","description":null,"category":2,"solarYear":%s,"solarMonth":%s,"solarDay":%s,"lunarYear":null,"lunarMonth":null,"lunarDay":null,"repeatType":"NONE","repeatInterval":0,"status":"ACTIVE","reminderConfigs":[],"customDataList":[]}' "$year" "$month" "$day")
call POST "http://127.0.0.1:$port_a/api/event/create" "$token" "$body" | json "d['id']" >/dev/null
[ "$(count "$port_b" cluster)" = 1 ] || fail "the event written through A is not in B's list"
call GET "http://127.0.0.1:$port_b/api/event/calendar/days?year=$year&month=$month&showDailyData=false" "$token" |
  json "d['days']" | grep -qw "$day" || fail "the event written through A is not in B's calendar (before: $days_before)"

# Reminders for the start of a coming minute, then made due together two seconds from now (instead
# of waiting for that minute), fired by both loops; A dies during its pass.
now=$(date +%s)
due=$(( (now / 60 + 2) * 60 ))
hhmm=$(TZ=Asia/Shanghai date -d "@$due" +%H:%M)
dueday=$(TZ=Asia/Shanghai date -d "@$due" +%Y-%m-%d)
IFS=- read -r dy dm dd <<<"$dueday"
n=120
for i in $(seq 1 $n); do
  body=$(printf '{"title":"到点提醒%s","description":null,"category":3,"solarYear":%d,"solarMonth":%d,"solarDay":%d,"lunarYear":null,"lunarMonth":null,"lunarDay":null,"repeatType":"NONE","repeatInterval":0,"status":"ACTIVE","reminderConfigs":[{"reminderDays":0,"reminderTime":"%s","reminderOrder":1,"sendEmail":0,"sendSms":1,"sendVoice":0,"sendWechat":0,"sendAppPush":0}],"customDataList":[]}' \
    "$i" "$dy" "$((10#$dm))" "$((10#$dd))" "$hhmm")
  call POST "http://127.0.0.1:$proxy_port/api/event/create" "$token" "$body" >/dev/null
done
records() { psql -tAq "$address" -c "SELECT count(*) FROM reminder_records WHERE event_title LIKE '到点提醒%'"; }
[ "$(psql -tAq "$address" -c "SELECT count(*) FROM reminder_configs WHERE next_fire_at=$due")" = "$n" ] ||
  fail "the reminders are not set for $hhmm"
due=$(( $(date +%s) + 2 ))
psql -q "$address" -c "UPDATE reminder_configs SET next_fire_at=$due WHERE event_id IN (SELECT id FROM events WHERE title LIKE '到点提醒%')" >/dev/null
while [ "$(date +%s)" -lt "$due" ]; do sleep 0.2; done
killed=after
for _ in $(seq 1 300); do
  r=$(records)
  if [ "$r" -gt 0 ]; then
    kill -9 "$pid_a" 2>/dev/null
    [ "$r" -lt "$n" ] && killed="during (after $r of $n)"
    break
  fi
  sleep 0.02
done
kill -9 "$pid_a" 2>/dev/null || true
echo "instance A killed $killed its reminder pass"
for _ in $(seq 1 100); do [ "$(records)" -ge "$n" ] && break; sleep 0.1; done
sleep 4 # past the claim lease: nothing more may come
total=$(records)
per_config_max=$(psql -tAq "$address" -c "SELECT coalesce(max(c), 0) FROM (SELECT count(*) AS c FROM reminder_records WHERE event_title LIKE '到点提醒%' GROUP BY config_id) x")
[ "$total" = "$n" ] || fail "$total delivery records for $n due reminders"
[ "$per_config_max" = 1 ] || fail "a reminder was recorded $per_config_max times"
kill -0 "$pid_b" || fail "instance B died"
echo "ok: $n reminders, each recorded once"
