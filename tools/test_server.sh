#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests, reachable only through a Unix socket in its own
# temporary folder, so it meets no other server on the machine and needs no free port.
#
#   tools/test_server.sh start DIR    makes and starts the cluster, writes DIR/server.env and DIR/uri
#   tools/test_server.sh stop DIR     stops it and deletes its folder (once no test run uses it)
#   tools/test_server.sh uri DIR      prints the URI of the maintenance database
#   tools/test_server.sh pause DIR    stops the server and keeps its data (a test of a dropped line)
#   tools/test_server.sh resume DIR   starts a paused server again on the same socket
#
# Every command may be repeated. Several test runs may share DIR: start notes the run that asked
# (its parent process) and stop only stops the cluster when no run that started it is alive.
# initdb refuses to run as root, so a root caller runs the server as the system user tarvelo-pg.
set -euo pipefail

readonly os_user=tarvelo-pg
readonly role=tarvelo
readonly refused_role=tarvelo_refused
readonly refused_password=refuzat-in-teste
readonly port=5432

usage()
{
    echo "usage: $0 start|stop|uri|pause|resume DIR" >&2
    exit 2
}

(($# == 2)) || usage
command=$1
dir=$2
env_file=$dir/server.env

# The newest server installed (Debian keeps one folder per major version).
server_bin()
{
    if [[ -n ${TARVELO_PG_BIN:-} ]]; then
        echo "$TARVELO_PG_BIN"
        return
    fi
    local found
    found=$(find /usr/lib/postgresql -mindepth 3 -maxdepth 3 -path '*/bin/initdb' 2>/dev/null |
        sort -V | tail -n 1)
    if [[ -z $found ]]; then
        echo "test_server: no PostgreSQL server under /usr/lib/postgresql (tools/install_dependencies.sh installs it)" >&2
        exit 1
    fi
    dirname "$found"
}

# Runs a server program as the cluster's owner, from a folder that owner may enter, without the
# lock's descriptor: a server that kept it would hold the lock for its whole life.
as_owner()
{
    if [[ $(id -u) -eq 0 ]]; then
        (cd / && runuser -u "$os_user" -- "$@" 9>&-)
    else
        (cd / && "$@" 9>&-)
    fi
}

ensure_os_user()
{
    [[ $(id -u) -eq 0 ]] || return 0
    id -u "$os_user" >/dev/null 2>&1 && return 0
    # Two clusters started at once (two build folders) may both find the user missing.
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        "$os_user" 2>/dev/null || id -u "$os_user" >/dev/null
}

load_env()
{
    [[ -f $env_file ]] || return 1
    # shellcheck source=/dev/null
    source "$env_file"
}

running()
{
    [[ -n ${PGDATA:-} && -d $PGDATA ]] && as_owner "$BINDIR/pg_ctl" status -D "$PGDATA" >/dev/null 2>&1
}

# A run is known by its process id and its start time, so a reused id is not taken for it.
process_key()
{
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    echo "$1-$(echo "$stat" | cut -d' ' -f20)"
}

prune_dead_clients()
{
    local client pid
    for client in "$dir"/clients/*; do
        [[ -e $client ]] || continue
        client=${client##*/}
        pid=${client%%-*}
        [[ $(process_key "$pid" 2>/dev/null) == "$client" ]] || rm -f "$dir/clients/$client"
    done
}

start_server()
{
    if ! as_owner "$BINDIR/pg_ctl" start -w -t 60 -D "$PGDATA" -l "$PGHOST/server.log" >/dev/null; then
        echo "test_server: the server did not start; its log:" >&2
        cat "$PGHOST/server.log" >&2 || true
        return 1
    fi
}

stop_server()
{
    as_owner "$BINDIR/pg_ctl" stop -w -t 30 -m fast -D "$PGDATA" >/dev/null 2>&1 ||
        as_owner "$BINDIR/pg_ctl" stop -w -t 30 -m immediate -D "$PGDATA" >/dev/null 2>&1 ||
        true
}

remove_cluster()
{
    if load_env; then
        running && stop_server
        # Only ever a folder this script made.
        [[ $PGHOST == /tmp/tarvelo-pg.* ]] && rm -rf "$PGHOST"
    fi
    rm -f "$env_file" "$dir/uri"
}

make_cluster()
{
    local bin root
    bin=$(server_bin)
    ensure_os_user
    root=$(mktemp -d /tmp/tarvelo-pg.XXXXXX)
    chmod 755 "$root"
    [[ $(id -u) -ne 0 ]] || chown "$os_user:" "$root"

    if ! as_owner "$bin/initdb" -D "$root/data" -U "$role" --auth=trust --encoding=UTF8 \
        --locale=C.UTF-8 --no-sync >"$root/initdb.log" 2>&1; then
        echo "test_server: initdb failed:" >&2
        cat "$root/initdb.log" >&2
        rm -rf "$root"
        return 1
    fi
    # Speed over safety: the cluster lives as long as one test run.
    as_owner tee -a "$root/data/postgresql.conf" >/dev/null <<EOF
listen_addresses = ''
unix_socket_directories = '$root'
port = $port
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 32MB
max_connections = 200
EOF
    # The refused role first: it needs a password, which the tests never give.
    as_owner tee "$root/data/pg_hba.conf" >/dev/null <<EOF
local all $refused_role scram-sha-256
local all all trust
EOF
    cat >"$env_file" <<EOF
BINDIR=$bin
PGHOST=$root
PGDATA=$root/data
PGPORT=$port
PGUSER=$role
OS_USER=$(if [[ $(id -u) -eq 0 ]]; then echo "$os_user"; else id -un; fi)
REFUSED_ROLE=$refused_role
REFUSED_PASSWORD=$refused_password
EOF
    echo "postgresql://$role@/postgres?host=$root&port=$port" >"$dir/uri"
    load_env
    if ! start_server; then
        remove_cluster
        return 1
    fi
    "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$root" -p "$port" -U "$role" -d postgres \
        -c "CREATE ROLE $refused_role LOGIN PASSWORD '$refused_password'"
}

cmd_start()
{
    if load_env && running; then
        :
    else
        remove_cluster
        make_cluster
    fi
    mkdir -p "$dir/clients"
    local client
    client=$(process_key "$PPID") && touch "$dir/clients/$client"
    cat "$dir/uri"
}

cmd_stop()
{
    local client
    client=$(process_key "$PPID") && rm -f "$dir/clients/$client"
    prune_dead_clients
    if compgen -G "$dir/clients/*" >/dev/null; then
        echo "test_server: still used by another test run, left running" >&2
        return 0
    fi
    remove_cluster
    rm -rf "$dir/clients"
}

[[ $command == uri ]] && {
    cat "$dir/uri"
    exit
}

mkdir -p "$dir"
# One command at a time on a cluster, whichever test run sends it.
exec 9>"$dir/lock"
flock 9

case $command in
start) cmd_start ;;
stop) cmd_stop ;;
pause)
    load_env || {
        echo "test_server: no cluster in $dir" >&2
        exit 1
    }
    ! running || stop_server
    ;;
resume)
    load_env || {
        echo "test_server: no cluster in $dir" >&2
        exit 1
    }
    running || start_server
    ;;
*) usage ;;
esac
