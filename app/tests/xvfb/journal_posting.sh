#!/usr/bin/env bash
# The whole program as a user meets it: a demo client is created, `vamo` runs under a virtual X server, the operator
# logs on, answers the company form of the first logon, opens Buchungen -> Buchen with the keyboard, inserts a posting
# and types it cell by cell; the program still runs after the store, ends through Firma -> Ende, and the posting is
# in K_BUCH. Usage: journal_posting.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
bin=$(cd "$1" && pwd)
for tool in Xvfb xdotool isql-fb; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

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
  command -v import >/dev/null && DISPLAY=$DISPLAY import -window root "${TMPDIR:-/tmp}/journal_posting_failure.png" 2>/dev/null \
    && echo "screen: ${TMPDIR:-/tmp}/journal_posting_failure.png"
  [ -f "$work/vamo.log" ] && tail -20 "$work/vamo.log"
  exit 1
}

export VAMO_HOME=$work/home
mkdir -p "$VAMO_HOME"
password=$("$bin/vamoclient" --demo-client | sed -n 's/.*password: //p')
[ -n "$password" ] || fail "no demo client"

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
# The program as a user meets it: on the X server, whatever platform the caller's environment names.
export QT_QPA_PLATFORM=xcb

"$bin/vamo" Bedname=ADMIN "Passwort=$password" >"$work/vamo.log" 2>&1 &
vamo_pid=$!

# Gives keyboard focus to the newest window whose name matches, waiting for it up to three minutes (the first
# logon creates the demo client, slow on a machine busy with other tests).
focus() {
  local w
  w=$(timeout 180 xdotool search --sync --onlyvisible --name "$1" | tail -1) || fail "no window \"$1\""
  xdotool windowfocus --sync "$w"
}

# With JOURNAL_SHOTS=<folder> each step leaves a screenshot there.
shot() { [ -n "${JOURNAL_SHOTS:-}" ] && import -window root "$JOURNAL_SHOTS/$1.png" 2>/dev/null || true; }

# Whether a window whose name matches is shown within a few seconds.
shown() { timeout "$2" xdotool search --sync --onlyvisible --name "$1" >/dev/null 2>&1; }

# First logon: the company form. Esc leaves the number edit (the first one restores its text), the next asks whether
# to save; Enter answers Ja.
focus '^Mandantendaten$'
for _ in 1 2 3; do
  xdotool key Escape
  shown '^Abfrage$' 3 && break
done
focus '^Abfrage$'
xdotool key Return

# Buchungen -> Buchen (the menu's first line).
focus 'Muster GmbH$'
xdotool key alt+b
sleep 1
xdotool key Return
sleep 8
shot 1-journal
# Into the journal grid, Ins, then the cells: date, account, cost type, document number (drawn by the system),
# text, debit/credit, amount; Enter in the amount stores the row.
xdotool mousemove 300 450 click 1
sleep 0.5
year=$(date +%Y)
xdotool key Insert
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 30 "20.03.$year"; xdotool key Return
xdotool type --delay 30 "K1000"; xdotool key Return
xdotool type --delay 30 "4000"; xdotool key Return
xdotool key Return
xdotool type --delay 30 "Bildschirmtest"; xdotool key Return
xdotool key Return
xdotool type --delay 30 "123,45"; xdotool key Return
sleep 2
shot 2-stored
kill -0 "$vamo_pid" 2>/dev/null || fail "vamo ended after the store"

# Firma -> Ende (the menu's last line).
focus 'Muster GmbH$'
xdotool key alt+f
sleep 1
xdotool key Up Return
for _ in $(seq 300); do kill -0 "$vamo_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$vamo_pid" 2>/dev/null && fail "vamo did not end through Firma -> Ende"
wait "$vamo_pid" || fail "vamo ended with an error"
vamo_pid=

database=$(ls "$VAMO_HOME"/Mandanten/*/BRQ.GDB)
rows=$(isql-fb -q -user SYSDBA "$database" <<SQL | tr -d ' \n'
set heading off;
select count(*) from k_buch where ktnr = 'K1000' and koartnr = 4000 and betrag = 123.45 and monat = ${year}03;
SQL
)
[ "$rows" = "1" ] || fail "K_BUCH holds $rows postings of the typed row, not 1"
echo "the typed posting is stored"
