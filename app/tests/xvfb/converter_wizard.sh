#!/usr/bin/env bash
# The converter as a newcomer meets it: an old client lies below the data root, `vamokonv` runs under a virtual X
# server, the old client's folder is typed into the path line of the first page and confirmed, Weiter; Weiter on the
# target page without ADMIN's password says so there and stays; the password typed, Weiter and Starten convert the
# old client into a new client whose protocol ends "Konvertierung erfolgreich beendet."; Beenden ends the program,
# which remembers the folder for its next start. Usage: converter_wizard.sh <folder of vamo, vamokonv and
# vamoclient>. Exit 77 (skipped) without Xvfb, xdotool, isql-fb, vamokonv or the old-client generator.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

gen=$bin/../tests/oldclient/oldclient_gen
{ [ -x "$bin/vamokonv" ] && [ -x "$gen" ]; } || { echo "vamokonv or oldclient_gen is not built"; exit 77; }
old=$("$gen" "$VAMO_HOME/Altdaten" | tail -1)
[ -f "$old/KBASI020.DAT" ] || fail "no old client in $old"
caption='^Konvertierung BRQ-Kostenrechnung 2.9x nach 3.x$'
windows() { xdotool search --onlyvisible --name "$caption" 2>/dev/null | wc -l; }

"$bin/vamokonv" >>"$work/vamo.log" 2>&1 &
vamo_pid=$!
focus "$caption"
sleep 2
shot 1-start
# The path line: the fourth field of the first page (drive, folders, files, path).
xdotool key Tab Tab Tab ctrl+a
xdotool type --delay 20 "$old"
xdotool key Return
sleep 2
shot 2-typed
xdotool key alt+w
sleep 3
# The target page without ADMIN's password: Weiter says so in a message of its own and stays.
xdotool key alt+w
sleep 2
shot 3-no-password
[ "$(windows)" = 2 ] || fail "Weiter without ADMIN's password showed no message"
xdotool key Return
sleep 1
[ "$(windows)" = 1 ] || fail "the message did not close"
focus "$caption"
# The focus is back in the password field.
xdotool type --delay 20 geheim
xdotool key alt+w
sleep 3
xdotool key alt+s
protocol="$VAMO_HOME/Mandanten/7_Demo Altmandant GmbH/VamoKonvertProtokoll.txt"
for _ in $(seq 300); do
  [ -f "$protocol" ] && break
  running || fail "vamokonv ended during the run"
  sleep 1
done
shot 4-run
[ -f "$protocol" ] || fail "no protocol of the run"
tail -1 "$protocol" | tr -d '\r' | grep -qx "Konvertierung erfolgreich beendet." || fail "the run did not end successfully: $(tail -3 "$protocol")"
[ "$(windows)" = 1 ] || fail "the run's end showed a message"

focus "$caption"
xdotool key alt+b
for _ in $(seq 100); do running || break; sleep 0.1; done
running && fail "vamokonv did not end through Beenden"
wait "$vamo_pid" || fail "vamokonv ended with an error"
vamo_pid=
grep -q "Quellpfad=$old" "$XDG_CONFIG_HOME/BRQ/VAMOKONV.ini" || fail "the folder is not remembered"
database="$VAMO_HOME/Mandanten/7_Demo Altmandant GmbH/BRQ.GDB"
[ "$(sql "select count(*) from kst")" -gt 0 ] || fail "the new client holds no cost centres"
echo "the typed old client is converted into a new client"
