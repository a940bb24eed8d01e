#!/usr/bin/env bash
# Syslog intake benchmark: SECONDS of RATE datagrams a second on loopback, stored by
#   (a) nothing but a client inserting the same rows in multi-row statements (the limit),
#   (b) our service, (c) Debian's rsyslog with ommysql configured for throughput,
# each into a fresh private MariaDB of the same build and settings (scripts/mariadb.sh), one
# per run: a run that follows another on the same server inherits its dirty buffer pool and
# background flushing, which cost the second run a third of its rate. Prints sent, stored,
# lost and the rate reached for each, and the ratios.
#
#   bench/intake_bench.sh [SECONDS [RATE]]        (defaults 10 and 20000)
#
# RATE "auto": the limit is measured on SECONDS*100000 rows first, and the stream is sent
# at 80% of the rate it reached, where the service must lose nothing.
#
# Environment: THREADS (sender threads, default 2), SKIP ("rsyslog", "limit" or both, to
# leave runs out), PERF=1 (perf profile of the service during the load), KEEP=1 (keep the
# work folder with the logs), CHECK=0 (skip the row digests).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-10}
rate=${2:-20000}
threads=${THREADS:-2}
skip=${SKIP:-}
auto=0
if [[ "$rate" == auto ]]; then
  auto=1; rate=100000
  [[ "$skip" != *limit* ]] || { echo "intake_bench.sh: RATE auto needs the limit run" >&2; exit 2; }
fi
[[ "$seconds" =~ ^[0-9]+$ && "$rate" =~ ^[0-9]+$ && $seconds -ge 1 && $seconds -le 600 && $rate -ge 1 && $rate -le 1000000 ]] \
  || { echo "intake_bench.sh: SECONDS 1..600, RATE 1..1000000 or auto" >&2; exit 2; }
total=$((seconds * rate))
# Waiting for the rows to settle after the load: bounded, generous for a slow reference.
max_wait=$((seconds * 4 + 120))

work=$(mktemp -d /tmp/orv-intake-bench.XXXXXX)
svc_pid=""; rs_pid=""; perf_pid=""

stop_pid() {  # PID SECONDS: SIGTERM, then SIGKILL when it does not end in time
  local pid=$1 grace=$2
  [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 $((grace * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  stop_pid "$perf_pid" 10
  stop_pid "$svc_pid" 30
  stop_pid "$rs_pid" 10
  declare -F db_stop >/dev/null && db_stop
  if [[ "${KEEP:-0}" == 1 ]]; then echo "intake_bench.sh: logs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A port nobody listens on (TCP or UDP, IPv4 or IPv6).
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 40000))
    ss -Hlntu "sport = :$p" | grep -q . || { echo "$p"; return; }
  done
  echo "intake_bench.sh: no free port" >&2; exit 1
}
wait_udp() {  # PORT PID: until something listens on the port, or the process ended
  for _ in $(seq 1 100); do
    ss -Hlnu "sport = :$1" | grep -q . && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
rcvbuf_errors() { awk '/^Udp:/ && $2 ~ /^[0-9]+$/ {print $6}' /proc/net/snmp; }
cpu_seconds() {  # PID: user+system CPU seconds so far
  awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat" 2>/dev/null || echo 0
}
field() { sed -n "s/.*\\b$1=\\([^ /]*\\).*/\\1/p" <<<"$2" | head -1; }

echo "== build (release, no sanitizers)"
BUILD_DIR=build-bench SANITIZE="" scripts/build.sh orvane-mikrotik-logger syslog_load >"$work/build.log" 2>&1 \
  || { tail -30 "$work/build.log" >&2; exit 1; }
load=$root/build-bench/bin/syslog_load

command -v rsyslogd >/dev/null && [[ -e /usr/lib/x86_64-linux-gnu/rsyslog/ommysql.so || -n "$(find /usr/lib -name ommysql.so 2>/dev/null | head -1)" ]] \
  || { echo "== installing rsyslog and rsyslog-mysql"; DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends rsyslog rsyslog-mysql >"$work/apt.log" 2>&1; }

# The run's own server: database DATABASE with the schema, user orvane.
db_dir=""; db_port=""
db_start() {
  db_dir=$work/db-$1; db_port=$(free_port)
  scripts/mariadb.sh start "$db_dir" "$db_port" "$1" orvane orvane >/dev/null
}
db_stop() {  # keeps the server's log, frees the disk
  [[ -n "$db_dir" ]] || return 0
  scripts/mariadb.sh stop "$db_dir" >/dev/null 2>&1 || true
  rm -rf "$db_dir/data"; db_dir=""
}
db_pid() { cat "$db_dir/mariadbd.pid"; }
dbspec() { echo "127.0.0.1:$db_port:orvane:orvane:$1"; }
check_flag=(); [[ "${CHECK:-1}" == 1 ]] && check_flag=(--check)

declare -A sent stored lost rrate sockdrop cpu dbcpu note
run_names=()

# ---- (a) the limit
if [[ "$skip" != *limit* ]]; then
  echo "== limit: $total rows as multi-row inserts from one client"
  db_start bench_limit
  db0=$(cpu_seconds "$(db_pid)")
  out=$("$load" limit --db "$(dbspec bench_limit)" --rows "$total"); echo "$out"
  dbcpu[limit]=$(awk -v a="$db0" -v b="$(cpu_seconds "$(db_pid)")" 'BEGIN{printf "%.1f", b-a}')
  run_names+=(limit)
  sent[limit]=$total; stored[limit]=$(field stored "$out"); lost[limit]=$((total - ${stored[limit]}))
  rrate[limit]=$(field rate "$out"); sockdrop[limit]="-"; cpu[limit]="-"
  [[ "${CHECK:-1}" == 1 ]] && { "$load" count --db "$(dbspec bench_limit)" --expect "$total" --settle-seconds 0 --check | grep check: > "$work/limit.check"; }
  db_stop
  if [[ $auto == 1 ]]; then
    rate=$(awk -v r="${rrate[limit]}" 'BEGIN{printf "%d", int(r * 0.8 / 1000) * 1000}')
    [[ $rate -ge 1000 ]] || { echo "intake_bench.sh: limit too low for auto" >&2; exit 1; }
    echo "== auto: the stream goes at $rate/s, 80% of the limit"
    total=$((seconds * rate))
    # The limit's own figures stay those of its run; its digest is of a different row count.
    rm -f "$work/limit.check"
  fi
fi
expected_check=""
[[ "${CHECK:-1}" == 1 ]] && expected_check=$("$load" expect --rows "$total")

# Sends the stream to PORT and waits for the rows in DATABASE; NAME labels the figures.
load_run() {
  local name=$1 port=$2 database=$3 pid=$4
  local drops0 drops1 cpu0 cpu1 since out cout
  local db_pid db0
  db_pid=$(db_pid); db0=$(cpu_seconds "$db_pid")
  drops0=$(rcvbuf_errors); cpu0=$(cpu_seconds "$pid")
  since=$(date +%s%3N)
  if [[ "${PERF:-0}" == 1 && "$name" == service ]] && command -v perf >/dev/null; then
    perf record -F 999 -g -p "$pid" -o "$work/perf.data" -- sleep "$seconds" >"$work/perf.log" 2>&1 &
    perf_pid=$!
  fi
  out=$("$load" send --port "$port" --rate "$rate" --seconds "$seconds" --threads "$threads"); echo "$out"
  cout=$("$load" count --db "$(dbspec "$database")" --expect "$total" --settle-seconds 5 --max-seconds "$max_wait" \
    --since "$since" "${check_flag[@]}") || cout="count: stored=0 rate=0 (the count failed)"; echo "$cout"
  drops1=$(rcvbuf_errors); cpu1=$(cpu_seconds "$pid")
  dbcpu[$name]=$(awk -v a="$db0" -v b="$(cpu_seconds "$db_pid")" 'BEGIN{printf "%.1f", b-a}')
  run_names+=("$name")
  sent[$name]=$(field sent "$out"); stored[$name]=$(field stored "$cout")
  lost[$name]=$((${sent[$name]} - ${stored[$name]})); rrate[$name]=$(field rate "$cout")
  sockdrop[$name]=$((drops1 - drops0)); cpu[$name]=$(awk -v a="$cpu0" -v b="$cpu1" 'BEGIN{printf "%.1f", b-a}')
  grep check: <<<"$cout" >"$work/$name.check" || true
}

# ---- (b) the service
echo "== service: $rate datagrams/s for $seconds s"
db_start bench_service
mkdir -p "$work/service"
cp build-bench/bin/orvane-mikrotik-logger "$work/service/"
svc_port=$(free_port)
cat >"$work/service/config.ini" <<INI
[General]
SQLHostName=127.0.0.1:$db_port
SQLUserName=orvane
SQLPassword=orvane
SQLDatabaseName=bench_service
SysLogPort=$svc_port
WWWPort=$(free_port)
ThemeName=classic
INI
"$work/service/orvane-mikrotik-logger" >"$work/service/stdout.log" 2>&1 &
svc_pid=$!
wait_udp "$svc_port" "$svc_pid" || { echo "the service did not start:" >&2; cat "$work/service/stdout.log" >&2; exit 1; }
load_run service "$svc_port" bench_service "$svc_pid"
stop_pid "$perf_pid" 10; perf_pid=""
stop_pid "$svc_pid" 30; svc_pid=""
db_stop
note[service]=$(grep -h "queue full\|not stored\|error" "$work/service/debuglog.txt" 2>/dev/null | tail -3 | tr '\n' ' ' || true)
if [[ "${PERF:-0}" == 1 && -f "$work/perf.data" ]]; then
  perf report -i "$work/perf.data" --no-children --sort comm,dso,symbol --stdio 2>/dev/null | grep -v '^#' | grep '%' | head -40 \
    >"$work/perf.txt" || true
  echo "-- perf (service, self time):"; head -25 "$work/perf.txt"
fi

# ---- (c) rsyslog with ommysql
if [[ "$skip" != *rsyslog* ]]; then
  echo "== rsyslog: $rate datagrams/s for $seconds s"
  db_start bench_rsyslog
  mkdir -p "$work/rsyslog/work"
  rs_port=$(free_port)
  ommysql_action() {  # TEMPLATE WORKERS
    echo "action(type=\"ommysql\" server=\"127.0.0.1\" serverport=\"$db_port\" db=\"bench_rsyslog\" uid=\"orvane\" pwd=\"orvane\"
      template=\"$1\" queue.type=\"LinkedList\" queue.size=\"1000000\" queue.dequeueBatchSize=\"4000\"
      queue.workerThreads=\"$2\" queue.workerThreadMinimumMessages=\"4000\" action.resumeRetryCount=\"-1\")"
  }
  cat >"$work/rsyslog/rsyslog.conf" <<CONF
# Private instance: no system inputs, no system files.
global(workDirectory="$work/rsyslog/work" maxMessageSize="8k")
main_queue(queue.type="LinkedList" queue.size="1000000" queue.dequeueBatchSize="4000" queue.workerThreads="4"
           queue.workerThreadMinimumMessages="4000")
module(load="imudp" threads="4" batchSize="128")
module(load="ommysql")
input(type="imudp" port="$rs_port" rcvbufSize="32m")

# The rows the service writes, as far as RainerScript can cut them: fields counted from 1,
# spaces trimmed, NOW() at insert.
template(name="weblogs" type="list" option.sql="on") {
  constant(value="insert into weblogs (time, url_base, url_full, ip) values (NOW(),'")
  property(name="\$!base") constant(value="','") property(name="\$!full") constant(value="','")
  property(name="\$!ip") constant(value="')")
}
template(name="dhcplogs" type="list" option.sql="on") {
  constant(value="insert into dhcplogs (time, ip, mac, dhcpservername, kind) values (NOW(),'")
  property(name="\$!ip") constant(value="','") property(name="\$!mac") constant(value="','")
  property(name="\$!srv") constant(value="','") property(name="\$!kind") constant(value="')")
}

set \$!m = ltrim(\$msg);
if \$programname == "proxy" then {
  set \$!ip = rtrim(field(\$!m, 32, 1));
  set \$!base = ltrim(rtrim(field(\$!m, 47, 3)));
  set \$!full = ltrim(rtrim(substring(field(\$!m, 32, 3), 7, 100000)));
  $(ommysql_action weblogs 4)
  stop
}
if \$programname == "dhcp" then {
  set \$!kind = field(\$!m, 32, 2);
  if \$!kind == "assigned" or \$!kind == "deassigned" then {
    set \$!ip = ltrim(rtrim(field(\$!m, 32, 3)));
    set \$!mac = ltrim(rtrim(field(\$!m, 32, 5)));
    set \$!srv = ltrim(rtrim(field(\$!m, 32, 1)));
    $(ommysql_action dhcplogs 1)
  }
  stop
}
stop
CONF
  rsyslogd -N1 -f "$work/rsyslog/rsyslog.conf" >"$work/rsyslog/check.log" 2>&1 \
    || { echo "rsyslog rejects the configuration:" >&2; cat "$work/rsyslog/check.log" >&2; exit 1; }
  rsyslogd -n -f "$work/rsyslog/rsyslog.conf" -i "$work/rsyslog/rsyslogd.pid" >"$work/rsyslog/stdout.log" 2>&1 &
  rs_pid=$!
  wait_udp "$rs_port" "$rs_pid" || { echo "rsyslog did not start:" >&2; cat "$work/rsyslog/stdout.log" >&2; exit 1; }
  load_run rsyslog "$rs_port" bench_rsyslog "$rs_pid"
  stop_pid "$rs_pid" 10; rs_pid=""
  db_stop
fi

# ---- figures
echo
echo "== $total datagrams, $rate/s for $seconds s, $(nproc) cores, sender threads $threads"
[[ $auto == 1 ]] && echo "   (the limit ran on ${sent[limit]} rows; the stream at 80% of its rate)"
printf '%-8s %10s %10s %10s %12s %11s %8s %8s\n' run sent stored lost "rate/s" "sock drops" "cpu s" "db cpu s"
for n in "${run_names[@]}"; do
  printf '%-8s %10s %10s %10s %12s %11s %8s %8s\n' "$n" "${sent[$n]}" "${stored[$n]}" "${lost[$n]}" "${rrate[$n]}" "${sockdrop[$n]}" "${cpu[$n]}" "${dbcpu[$n]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# The service can reach no more than the offered rate: below the limit, lost=0 is the goal.
[[ -n "${rrate[limit]:-}" ]] && echo "service/limit   (rate): $(ratio "${rrate[service]}" "${rrate[limit]}")  (offered/limit: $(ratio "$rate" "${rrate[limit]}"))"
[[ -n "${rrate[rsyslog]:-}" ]] && echo "service/rsyslog (rate): $(ratio "${rrate[service]}" "${rrate[rsyslog]}")  (stored: $(ratio "${stored[service]}" "${stored[rsyslog]}"))"
[[ -n "${note[service]:-}" ]] && echo "service debuglog: ${note[service]}"
if [[ -n "$expected_check" ]]; then
  echo "row digests (equal rows give equal digests):"
  echo "  stream   ${expected_check#check: }"
  for n in "${run_names[@]}"; do
    [[ -s "$work/$n.check" ]] && echo "  $(printf '%-8s' "$n") $(sed 's/^check: //' "$work/$n.check")"
  done
fi
