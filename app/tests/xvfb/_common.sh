#!/usr/bin/env bash
# Shared steps of the program's tests under a virtual X server; sourced by each test script with the folder of vamo
# and vamoclient as its first argument. Makes a work folder with a new demo client (VAMO_HOME), starts Xvfb and
# offers the steps a user takes: start the program, focus a window, answer the company form of the first logon, end
# through Firma -> Ende, query the client database. Exit 77 (skipped) without Xvfb, xdotool or isql-fb.
set -euo pipefail
bin=$(cd "$1" && pwd)
for tool in Xvfb xdotool isql-fb; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
test_name=$(basename "$0" .sh)

work=$(mktemp -d)
xvfb_pid=
vamo_pid=
cleanup() {
  [ -n "$vamo_pid" ] && kill -9 "$vamo_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  command -v import >/dev/null && DISPLAY=$DISPLAY import -window root "${TMPDIR:-/tmp}/${test_name}_failure.png" 2>/dev/null \
    && echo "screen: ${TMPDIR:-/tmp}/${test_name}_failure.png"
  [ -f "$work/vamo.log" ] && tail -20 "$work/vamo.log"
  exit 1
}

export VAMO_HOME=$work/home
mkdir -p "$VAMO_HOME"
# The program's settings and the file dialogs' history go into the test's folder, not the user's.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
password=$("$bin/vamoclient" --demo-client | sed -n 's/.*password: //p')
[ -n "$password" ] || fail "no demo client"
database=$(ls "$VAMO_HOME"/Mandanten/*/BRQ.GDB)

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
# The program as a user meets it: on the X server, whatever platform the caller's environment names.
export QT_QPA_PLATFORM=xcb

# Starts vamo with the given arguments (e.g. Bedname=ADMIN "Passwort=$password"), its output in $work/vamo.log.
start_vamo() {
  "$bin/vamo" "$@" >>"$work/vamo.log" 2>&1 &
  vamo_pid=$!
}

# The newest visible window whose name matches, waiting for it up to the given seconds. The search is repeated
# when it fails, as it does when a window vanishes while it runs (xdotool stops at the X error).
find_window() {
  local deadline=$((SECONDS + $2)) w
  while :; do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) || w=
    [ -n "$w" ] && { echo "$w"; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# Gives keyboard focus to the newest window whose name matches, waiting for it up to three minutes (the first
# logon creates the demo client, slow on a machine busy with other tests).
focus() {
  local w
  w=$(find_window "$1" 180) || fail "no window \"$1\""
  xdotool windowfocus --sync "$w"
}

# With XVFB_SHOTS=<folder> each step leaves a screenshot there.
shot() { [ -n "${XVFB_SHOTS:-}" ] && import -window root "$XVFB_SHOTS/${test_name}-$1.png" 2>/dev/null || true; }

# Whether a window whose name matches is shown within the given seconds.
shown() { find_window "$1" "$2" >/dev/null; }

# Whether no window whose name matches is shown any more within the given seconds.
gone() {
  for _ in $(seq "$(($2 * 10))"); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# First logon: the company form, its record in edit state with the demo client's settings unchanged. Esc leaves the
# number edit (the first one restores its text), the next closes the form without asking whether to save.
answer_company_form() {
  focus '^Mandantendaten$'
  for _ in 1 2 3; do
    xdotool key Escape
    gone '^Mandantendaten$' 3 && return
  done
  shown '^Abfrage$' 1 && fail "the untouched company form asked whether to save"
  fail "the company form did not close"
}

# Opens the line of a main-menu entry: the entry's Alt letter, then the keys that reach the line.
menu_line() {
  focus 'Muster GmbH$'
  xdotool key "alt+$1"
  sleep 1
  xdotool key "${@:2}" Return
  sleep 8
}

# In the open cost-centre list: the filter line (a click puts the focus there) with the word +<number> leaves one cost
# centre, a double click on it opens its master page.
open_cost_centre() {
  xdotool mousemove 225 157 click 1
  sleep 0.5
  xdotool type --delay 30 "+$1"
  xdotool key Tab
  sleep 2
  xdotool mousemove 60 198 click --repeat 2 --delay 80 1
  sleep 2
}

# Whether the program still runs.
running() { kill -0 "$vamo_pid" 2>/dev/null; }

# Firma -> Ende (the menu's last line); fails unless the program ends without an error.
end_program() {
  focus 'Muster GmbH$'
  xdotool key alt+f
  sleep 1
  xdotool key Up Return
  for _ in $(seq 300); do running || break; sleep 0.1; done
  running && fail "vamo did not end through Firma -> Ende"
  wait "$vamo_pid" || fail "vamo ended with an error"
  vamo_pid=
}

# One value from the client database: sql "select count(*) from k_buch" (the program must have ended, or the query
# must go through the same engine's rules for a shared file).
sql() {
  isql-fb -q -user SYSDBA "$database" <<SQL | tr -d ' \n'
set heading off;
$1;
SQL
}

# Types a cell and leaves it with Enter.
cell() { xdotool type --delay 30 "$1"; xdotool key Return; }

# A click into a journal's grid, then Ins: a new row, its date selected for typing over.
new_row() {
  xdotool mousemove 300 450 click 1
  sleep 0.5
  xdotool key Insert
  sleep 0.5
  xdotool key ctrl+a
}
