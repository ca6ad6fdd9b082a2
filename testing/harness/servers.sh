#!/usr/bin/env bash
# Starts or stops one test server on 127.0.0.1 with a free port and a temporary folder.
# usage: servers.sh start|stop mariadb|ftp|smtp STATE_DIR
# On start it writes STATE_DIR/<server>.env (KEY=VALUE lines) that the tests read.
set -u
action=$1; server=$2; state=$3
mkdir -p "$state"
envfile="$state/$server.env"
pidfile="$state/$server.pid"
workdir="$state/$server.work"

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

wait_port() { # port seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    if /usr/bin/python3 -c "import socket,sys; s=socket.socket(); s.settimeout(0.2); sys.exit(s.connect_ex(('127.0.0.1',$1)))"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

fail() {
  echo "harness: $server: $*" >&2
  [ -f "$workdir/log" ] && tail -n 30 "$workdir/log" >&2
  exit 1
}

stop() {
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    rm -f "$pidfile"
  fi
  rm -f "$envfile"
  rm -rf "$workdir"
}

start_mariadb() {
  command -v mariadbd >/dev/null 2>&1 || [ -x /usr/sbin/mariadbd ] || fail "mariadb-server is not installed"
  local port; port=$(free_port)
  # Its own folder for temporary tables: several servers on one machine must not share /tmp.
  mkdir -p "$workdir/data" "$workdir/tmp"
  mariadb-install-db --no-defaults --datadir="$workdir/data" --auth-root-authentication-method=normal \
      --user="$(id -un)" --skip-test-db >"$workdir/log" 2>&1 || fail "mariadb-install-db failed"
  # Tables in the shared tablespace: hundreds of test databases per run, each a file per table, filled the disk
  # when several suites ran on one machine.
  /usr/sbin/mariadbd --no-defaults --datadir="$workdir/data" --tmpdir="$workdir/tmp" --socket="$workdir/sock" --port="$port" \
      --bind-address=127.0.0.1 --lower-case-table-names=1 --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_general_ci --default-storage-engine=InnoDB --innodb-file-per-table=0 --skip-name-resolve \
      --pid-file="$workdir/mariadb.pid" --user="$(id -un)" --innodb-buffer-pool-size="${MH_MARIADB_BUFFER_POOL:-64M}" \
      --log-error="$workdir/log" >/dev/null 2>&1 &
  echo $! >"$pidfile"
  wait_port "$port" 60 || fail "mariadbd did not listen on $port"
  for _ in $(seq 1 100); do
    mariadb --no-defaults -h127.0.0.1 -P"$port" -uroot -e 'select 1' >/dev/null 2>&1 && break
    sleep 0.1
  done
  mariadb --no-defaults -h127.0.0.1 -P"$port" -uroot -e 'select 1' >/dev/null 2>&1 || fail "cannot log in"
  printf 'MH_MYSQL_HOST=127.0.0.1\nMH_MYSQL_PORT=%s\nMH_MYSQL_USER=root\nMH_MYSQL_PASSWORD=\n' "$port" >"$envfile"
}

start_ftp() {
  /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || fail "python3-pyftpdlib is not installed"
  local port; port=$(free_port)
  mkdir -p "$workdir/root"
  # Any user name (the session key) with an empty password may write the store, as the server's store allows.
  cat >"$workdir/ftpd.py" <<'PY'
import sys
from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer as FTPServer
root, port = sys.argv[1], int(sys.argv[2])
class AnyUser(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if not username:
            raise AuthenticationFailed("no user")
    def get_home_dir(self, username): return root
    def has_user(self, username): return True
    def has_perm(self, username, perm, path=None): return True
    def get_perms(self, username): return "elradfmwMT"
    def get_msg_login(self, username): return "ok"
    def get_msg_quit(self, username): return "bye"
    def impersonate_user(self, username, password): pass
    def terminate_impersonation(self, username): pass
h = FTPHandler
h.authorizer = AnyUser()
h.permit_foreign_addresses = False
FTPServer(("127.0.0.1", port), h).serve_forever()
PY
  /usr/bin/python3 "$workdir/ftpd.py" "$workdir/root" "$port" >"$workdir/log" 2>&1 &
  echo $! >"$pidfile"
  wait_port "$port" 20 || fail "ftp store did not listen on $port"
  printf 'MH_FTP_HOST=127.0.0.1\nMH_FTP_PORT=%s\nMH_FTP_ROOT=%s\n' "$port" "$workdir/root" >"$envfile"
}

start_smtp() {
  /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null || fail "python3-aiosmtpd is not installed"
  local port; port=$(free_port)
  mkdir -p "$workdir/mail"
  cat >"$workdir/smtpd.py" <<'PY'
import sys, asyncio, os, itertools
from aiosmtpd.controller import Controller
folder, port = sys.argv[1], int(sys.argv[2])
counter = itertools.count(1)
class Keep:
    async def handle_DATA(self, server, session, envelope):
        n = next(counter)
        with open(os.path.join(folder, "%04d.eml" % n), "wb") as f:
            f.write(("X-Mail-From: %s\r\nX-Rcpt-To: %s\r\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos))).encode())
            f.write(envelope.original_content)
        return "250 OK"
c = Controller(Keep(), hostname="127.0.0.1", port=port, auth_require_tls=False)
c.start()
asyncio.get_event_loop().run_forever()
PY
  /usr/bin/python3 "$workdir/smtpd.py" "$workdir/mail" "$port" >"$workdir/log" 2>&1 &
  echo $! >"$pidfile"
  wait_port "$port" 20 || fail "smtp server did not listen on $port"
  printf 'MH_SMTP_HOST=127.0.0.1\nMH_SMTP_PORT=%s\nMH_SMTP_SPOOL=%s\n' "$port" "$workdir/mail" >"$envfile"
}

case "$action" in
  start) stop; "start_$server" ;;
  stop) stop ;;
  *) echo "usage: servers.sh start|stop mariadb|ftp|smtp STATE_DIR" >&2; exit 2 ;;
esac
