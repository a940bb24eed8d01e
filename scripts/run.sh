#!/usr/bin/env bash
# Runs the service in the foreground. Installs what is missing and builds first. Unless
# build/bin/config.ini names a database server of its own, a private MariaDB is started
# in var/ and a config.ini for it is written beside the executable.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install.sh
BUILD_DIR=build scripts/build.sh orvane-mikrotik-logger
bin=$root/build/bin
config=$bin/config.ini
db_port=${ORV_DB_PORT:-3407}

host=""
[[ -f "$config" ]] && host=$(sed -n 's/^[[:space:]]*SQLHostName[[:space:]]*=[[:space:]]*//p' "$config" | tr -d '\r' | head -1)
if [[ ! -f "$config" || "$host" == "127.0.0.1:$db_port" ]]; then
  scripts/mariadb.sh start "$root/var/mariadb" "$db_port" orvane orvane orvane
  trap 'scripts/mariadb.sh stop "$root/var/mariadb"' EXIT
  if [[ ! -f "$config" ]]; then
    cat >"$config" <<INI
[General]
SQLHostName=127.0.0.1:$db_port
SQLUserName=orvane
SQLPassword=orvane
SQLDatabaseName=orvane
SysLogPort=${ORV_SYSLOG_PORT:-514}
WWWPort=${ORV_WWW_PORT:-8077}
ThemeName=classic
INI
    echo "run.sh: wrote $config"
  fi
fi
# The web server serves the folders beside the program: the Ext JS files and our client
# files (installed under web/) are linked in there.
ln -sfn "$root/web/ext-6.2.0" "$bin/ext-6.2.0"
[[ -e "$root/web/ext-6.2.0/orv" ]] || ln -s ../orv "$root/web/ext-6.2.0/orv"
echo "run.sh: starting the service (Ctrl-C stops it)"
"$bin/orvane-mikrotik-logger" && status=0 || status=$?
exit $status
