#!/usr/bin/env bash
# Runs the README's commands as they stand there, on fresh data roots (a home folder of its own), after a build of
# every target (CI runs it after the test command):
#   - the run command, under a virtual display, up to the program waiting at its logon: it creates the demo client
#     in ~/.local/share/vamo and nothing in the build folder;
#   - the program started directly with the run command's data root, and so the converter;
#   - of "Several operators on one server": the block that makes the client's database user (SYSDBA's login read
#     from the server's password file, as root or through sudo), the holder's workstation block, the block that
#     takes the right to create databases back and the other workstation's block, against a Firebird server of its
#     own on 127.0.0.1:$VAMO_FB_PORT (its security database a copy of the system server's, so the password file fits
#     it; localhost, server.example/3050 and /srv/vamo standing for that server and a folder of its own), the second
#     workstation on another fresh data root; then the client's user must no longer create a database (it could
#     before that block), the database must belong to the client's user, and both client files must have mode 0600
#     and hold neither SYSDBA nor its password;
#   - oldclient_gen.
# The server's own set-up lines (apt-get, systemctl) are not run: they change the machine's system server.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# shellcheck source=scripts/firebird.sh
. scripts/firebird.sh

# The compiler cache stays where it is when the home folder changes.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vamo-ccache}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vamo-readme.XXXXXX")
PROGRAM_PID=
finish() {
  local rc=$?
  if [ -n "$PROGRAM_PID" ]; then stop_tree "$PROGRAM_PID"; fi
  fb_stop_server
  rm -rf "$WORK"
  if [ $rc -eq 0 ]; then echo "README commands: all ran as written."; else echo "README commands: FAILED" >&2; fi
  return $rc
}
trap finish EXIT

fail() {
  echo "README check: $*" >&2
  exit 1
}

# The code block (lines indented by four blanks) that first follows a line of the README holding the text.
readme_block() {
  local block
  block=$(awk -v key="$1" '
    !found && index($0, key) { found = 1; next }
    found && /^    / { sub(/^    /, ""); print; inblock = 1; next }
    found && inblock { exit }
  ' README.md)
  [ -n "$block" ] || fail "no command block after \"$1\" in README.md"
  printf '%s\n' "$block"
}

# The process ids below a process (children first, then theirs).
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    echo "$child"
    descendants "$child"
  done
}

stop_tree() {
  local pids
  pids="$1 $(descendants "$1")"
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Runs a README block in a shell of its own: its "~" is the fresh home folder of that workstation.
run_block() {
  local home=$1 block=$2
  mkdir -p "$home"
  env -u VAMO_HOME HOME="$home" bash -euo pipefail -c "$block"
}

[ -x build/app/vamo ] && [ -x build/app/vamoclient ] || fail "build the programs first (bash scripts/build.sh)"
created_in_build=$([ -e build/app/Mandanten ] && echo yes || echo no)

# --- The run command, up to the program at its logon.
home1=$WORK/workstation1
mkdir -p "$home1"
run_command=$(readme_block "Build and start the program on the demo client")
[ "$run_command" = "bash scripts/run.sh" ] || fail "the run command reads \"$run_command\""
env -u VAMO_HOME HOME="$home1" xvfb-run -a bash -c "$run_command" >"$WORK/run.log" 2>&1 &
PROGRAM_PID=$!
running=no
for _ in $(seq 1 1200); do
  kill -0 "$PROGRAM_PID" 2>/dev/null || break
  for pid in $(descendants "$PROGRAM_PID"); do
    if [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = vamo ]; then running=yes; fi
  done
  [ $running = yes ] && break
  sleep 0.5
done
[ $running = yes ] || { cat "$WORK/run.log" >&2; fail "the run command did not start the program"; }
sleep 5
kill -0 "$PROGRAM_PID" 2>/dev/null || { cat "$WORK/run.log" >&2; fail "the program of the run command ended by itself"; }
stop_tree "$PROGRAM_PID"
PROGRAM_PID=
data_root=$home1/.local/share/vamo
grep -q "Log on as operator ADMIN with the password: " "$WORK/run.log" || { cat "$WORK/run.log" >&2; fail "no ADMIN password printed"; }
[ -f "$data_root/Mandanten/1_Muster GmbH/Mandant.txt" ] || fail "no demo client in $data_root"
[ "$created_in_build" = yes ] || [ ! -e build/app/Mandanten ] || fail "the run command created build/app/Mandanten"

# --- The program started directly on the run command's data root.
direct=$(readme_block "So every command below that starts a program first sets the same data root")
env -u VAMO_HOME HOME="$home1" xvfb-run -a bash -c "$direct" >"$WORK/direct.log" 2>&1 &
PROGRAM_PID=$!
sleep 8
kill -0 "$PROGRAM_PID" 2>/dev/null || { cat "$WORK/direct.log" >&2; fail "the program started directly ended by itself"; }
stop_tree "$PROGRAM_PID"
PROGRAM_PID=
[ "$created_in_build" = yes ] || [ ! -e build/app/Mandanten ] || fail "the program started directly created build/app/Mandanten"

# --- The converter started directly on the run command's data root: its wizard waits for the user.
converter=$(readme_block "the new client is listed at")
grep -q -- "build/app/vamokonv" <<<"$converter" || fail "the converter's block does not start build/app/vamokonv"
env -u VAMO_HOME HOME="$home1" xvfb-run -a bash -c "$converter" >"$WORK/converter.log" 2>&1 &
PROGRAM_PID=$!
sleep 8
kill -0 "$PROGRAM_PID" 2>/dev/null || { cat "$WORK/converter.log" >&2; fail "the converter started directly ended by itself"; }
stop_tree "$PROGRAM_PID"
PROGRAM_PID=
[ "$created_in_build" = yes ] || [ ! -e build/app/Mandanten ] || fail "the converter started directly created build/app/Mandanten"

# --- The client's database user and the workstation blocks against a server of our own.
FB_LOG=$WORK/firebird.log
fb_start_server
server_dir=$WORK/srv
mkdir -p "$server_dir"
client_password="Kunde-$RANDOM-pw"
on_our_server() {
  sed -e "s|server.example/3050:/srv/vamo/|127.0.0.1/$VAMO_FB_PORT:$server_dir/|g" \
      -e "s|localhost:/srv/vamo/|127.0.0.1/$VAMO_FB_PORT:$server_dir/|g" \
      -e "s|'<password of the client user>'|'$client_password'|g"
}
users=$(readme_block "Once for each client, on the server" | on_our_server)
grep -q -- "create user" <<<"$users" || fail "the client user's block creates no user"
grep -q -- "SYSDBA.password" <<<"$users" || fail "the client user's block does not read the server's password file"
run_block "$WORK/server" "$users" || fail "the client user's block failed"
holder=$(readme_block "On the workstation that holds the client" | on_our_server)
grep -q -- "--put-on-server" <<<"$holder" || fail "the holder's block has no --put-on-server"
client_user=$(sed -n 's/.*--user \([^ ]*\).*/\1/p' <<<"$holder")
[ -n "$client_user" ] || fail "the holder's block names no --user"
[ "${client_user^^}" != SYSDBA ] || fail "the holder's block stores SYSDBA"
grep -qi -- "create user $client_user " <<<"$users" || fail "the client user's block does not make $client_user"
run_block "$home1" "$holder" || fail "the holder's block failed"

# Whether the client's user creates a database on the server (dropped again when it does).
client_creates_database() {
  local probe=$server_dir/probe-$RANDOM.fdb
  if printf "create database '127.0.0.1/%s:%s';\ndrop database;\n" "$VAMO_FB_PORT" "$probe" |
    ISC_USER=$client_user ISC_PASSWORD=$client_password isql-fb -q -bail >"$WORK/probe.log" 2>&1; then
    return 0
  fi
  [ ! -e "$probe" ] || fail "the refused creation left $probe"
  grep -q "CREATE access to DATABASE" "$WORK/probe.log" ||
    { cat "$WORK/probe.log" >&2; fail "the client's user's creation failed for another reason"; }
  return 1
}
client_creates_database || fail "the client's user cannot create a database before the right is taken back"
revoke=$(readme_block "its administrator takes that right back" | on_our_server)
grep -qi -- "revoke create database from user $client_user;" <<<"$revoke" ||
  fail "the block that takes the right back does not revoke it from $client_user"
run_block "$WORK/server" "$revoke" || fail "the block that takes the right back failed"
if client_creates_database; then fail "the client's user still creates databases on the server"; fi
home2=$WORK/workstation2
other=$(readme_block "On every other workstation" | on_our_server)
grep -q -- "--use-server" <<<"$other" || fail "the other workstation's block has no --use-server"
run_block "$home2" "$other" || fail "the other workstation's block failed"

# The database is the client user's.
owner=$(echo "select 'OWNER=' || trim(mon\$owner) from mon\$database;" |
  ISC_USER=$client_user ISC_PASSWORD=$client_password isql-fb -q -bail "127.0.0.1/$VAMO_FB_PORT:$server_dir/muster.fdb" |
  sed -n 's/^OWNER=//p' | tr -d ' ')
[ "$owner" = "${client_user^^}" ] || fail "the database on the server belongs to \"$owner\", not to $client_user"

# A stored secret is scrambled: every byte combined with 0xA1 by exclusive or.
unscrambled() {
  perl -ne 'if (s/^\Q'"$1"'\E=//i) { s/\r?\n\z//; print $_ ^ ("\xA1" x length); exit }' "$2"
}
for client_file in "$data_root/Mandanten/1_Muster GmbH/Mandant.txt" \
                   "$home2/.local/share/vamo/Mandanten/1_Muster GmbH/Mandant.txt"; do
  grep -q "127.0.0.1/$VAMO_FB_PORT:$server_dir/muster.fdb" "$client_file" || fail "$client_file does not name the server"
  [ "$(stat -c %a "$client_file")" = 600 ] || fail "$client_file has mode $(stat -c %a "$client_file"), not 600"
  [ "$(unscrambled DBUserName "$client_file")" = "$client_user" ] || fail "$client_file does not hold $client_user"
  [ "$(unscrambled DBPassword "$client_file")" = "$client_password" ] || fail "$client_file does not hold its password"
  if grep -qiF -e SYSDBA -e "$VAMO_FB_PASSWORD" "$client_file"; then fail "$client_file holds SYSDBA or its password"; fi
done
fb_stop_server

# --- The demo old client.
oldclient=$(readme_block "The demo old client, for trying the converter" | sed "s|/tmp/altmandant|$WORK/altmandant|g")
run_block "$WORK/home3" "$oldclient" >"$WORK/oldclient.log" || fail "the oldclient_gen block failed"
latest=$(tail -n 1 "$WORK/oldclient.log")
[ -d "$latest" ] || fail "oldclient_gen printed no folder: $latest"
