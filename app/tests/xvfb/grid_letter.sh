#!/usr/bin/env bash
# A letter typed into a number cell of a definition grid: the operator logs on, opens Verrechnung -> Verteilungen,
# types "x5" into the first row's plan value and Return. The program shows why the cell cannot take it and goes on
# running; after OK the cell is left with Esc and the record cancelled, the program ends through Firma -> Ende, and
# the row keeps its plan value. Usage: grid_letter.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without
# Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

before=$(sql "select list(planwert) from k_verteil where ktnr = 'K3200'")
[ -n "$before" ] || fail "the demo client has no distribution row of K3200"

start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form

# Verrechnung -> Verteilungen (the menu's sixth line): the first distribution, its fixed values in the grid.
focus 'Muster GmbH$'
xdotool key alt+v
sleep 1
xdotool key Down Down Down Down Down Return
sleep 8
shot 1-distribution
# The plan value of the grid's first row, a letter in it, Return.
xdotool mousemove 415 287 click 1
sleep 0.5
xdotool type --delay 50 "x5"
xdotool key Return
shown '^BRQ - Kostenrechnung$' 20 || { running || fail "vamo ended on the letter in the number cell"; fail "no message about the letter"; }
shot 2-message
running || fail "vamo ended on the letter in the number cell"
# OK; the editor keeps the letters until Esc; the record's change is cancelled (the bar's cancel button).
focus '^BRQ - Kostenrechnung$'
xdotool key Return
sleep 1
running || fail "vamo ended after the message"
xdotool key Escape
sleep 0.5
xdotool mousemove 280 99 click 1
sleep 1
shot 3-cancelled
running || fail "vamo ended after the cancel"

end_program

after=$(sql "select list(planwert) from k_verteil where ktnr = 'K3200'")
[ "$after" = "$before" ] || fail "the plan value changed from $before to $after"
echo "the letter was refused with a message and the program went on"
