#!/usr/bin/env bash
# Firebird set-up shared by the test and run commands (sourced, not run).
#   fb_configure       enables the server-function library (UdfAccess = Restrict UDF)
#   fb_start_server    starts a Firebird server on 127.0.0.1:$VAMO_FB_PORT as this user; its pid in FB_SERVER_PID
#   fb_stop_server     stops that server by its process id
# A test server runs in an instance folder of its own (FB_INSTANCE) with its own copy of the security database:
# a Firebird server holds its security database exclusively, so two servers sharing one fail each other's logins.

FB_CONF=/etc/firebird/3.0/firebird.conf
FB_ROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_UDF_DIR=$FB_ROOT/UDF
: "${VAMO_FB_PORT:=3055}"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

fb_configure() {
  if ! grep -Eq '^[[:space:]]*UdfAccess[[:space:]]*=[[:space:]]*Restrict[[:space:]]+UDF' "$FB_CONF"; then
    as_root sed -i -E '/^[[:space:]]*UdfAccess[[:space:]]*=/d' "$FB_CONF"
    echo "UdfAccess = Restrict UDF" | as_root tee -a "$FB_CONF" >/dev/null
  fi
}

# The SYSDBA password Debian generated for the server's security database.
fb_sysdba_password() {
  as_root sh -c '. /etc/firebird/3.0/SYSDBA.password && printf %s "$ISC_PASSWORD"'
}

fb_port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

fb_start_server() {
  if fb_port_open "$VAMO_FB_PORT"; then
    echo "Port $VAMO_FB_PORT on 127.0.0.1 is already in use; set VAMO_FB_PORT to a free port." >&2
    return 1
  fi
  FB_INSTANCE=$(mktemp -d "${TMPDIR:-/tmp}/vamo-firebird-$VAMO_FB_PORT.XXXXXX")
  local f
  for f in "$FB_ROOT"/*; do
    case "$(basename "$f")" in
      firebird.conf) ;;
      intl) cp -rL "$f" "$FB_INSTANCE/intl" ;; # the character sets are not found through a linked folder
      *) ln -s "$f" "$FB_INSTANCE/" ;;
    esac
  done
  as_root cat /var/lib/firebird/3.0/system/security3.fdb >"$FB_INSTANCE/security3.fdb"
  # The port goes into the configuration: a port given with -p makes the server ignore RemoteBindAddress and
  # listen on every interface.
  {
    grep -Eiv '^[[:space:]]*(RemoteBindAddress|RemoteServicePort|RemoteServiceName)[[:space:]]*=' "$FB_CONF"
    # Readers remove the rows deleted before them themselves, as on the workstation's embedded engine and as the
    # README sets up a server.
    grep -Eiq '^[[:space:]]*GCPolicy[[:space:]]*=' "$FB_CONF" || echo "GCPolicy = cooperative"
    echo "SecurityDatabase = $FB_INSTANCE/security3.fdb"
    echo "RemoteBindAddress = 127.0.0.1"
    echo "RemoteServicePort = $VAMO_FB_PORT"
  } >"$FB_INSTANCE/firebird.conf"
  FIREBIRD="$FB_INSTANCE" /usr/sbin/firebird >"${FB_LOG:-/dev/null}" 2>&1 &
  FB_SERVER_PID=$!
  local i
  for i in $(seq 1 200); do
    fb_port_open "$VAMO_FB_PORT" && break
    kill -0 "$FB_SERVER_PID" 2>/dev/null || { echo "The Firebird server did not start." >&2; return 1; }
    sleep 0.05
  done
  fb_port_open "$VAMO_FB_PORT" || { echo "The Firebird server does not answer on port $VAMO_FB_PORT." >&2; return 1; }
  export VAMO_FB_SERVER="127.0.0.1/$VAMO_FB_PORT"
  export VAMO_FB_USER=SYSDBA
  VAMO_FB_PASSWORD=$(fb_sysdba_password)
  export VAMO_FB_PASSWORD
}

fb_stop_server() {
  if [ -n "${FB_SERVER_PID:-}" ] && kill -0 "$FB_SERVER_PID" 2>/dev/null; then
    kill "$FB_SERVER_PID" 2>/dev/null || true
    # A server that does not finish its shutdown within 10 s is killed.
    local i
    for i in $(seq 1 100); do
      kill -0 "$FB_SERVER_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$FB_SERVER_PID" 2>/dev/null && kill -KILL "$FB_SERVER_PID" 2>/dev/null
    wait "$FB_SERVER_PID" 2>/dev/null || true
  fi
  FB_SERVER_PID=
  if [ -n "${FB_INSTANCE:-}" ] && [ -d "$FB_INSTANCE" ]; then rm -rf "$FB_INSTANCE"; fi
  FB_INSTANCE=
}
