#!/usr/bin/env bash
# A "..." lookup of a master form as a user meets it: the operator logs on to a new demo client, opens
# Stammdaten -> Kostenstellen from the menu, goes to cost centre 1000's master page, opens the KST-Leiter list with
# F4, takes the next row with Down and Enter, saves with Ctrl+S and ends the program; the manager chosen is stored in
# KST. Usage: cost_centre_lookup.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

before=$(sql "select personalnr from kst where kstnr = 1000")
[ "$before" = "2" ] || fail "the demo cost centre 1000 has manager \"$before\", not 2"

start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form

# Stammdaten -> Kostenstellen (the menu's first line).
focus 'Muster GmbH$'
xdotool key alt+s
sleep 1
xdotool key Return
sleep 6
shot 1-list
# The filter line has the focus: the word 1000 leaves one cost centre, Enter in the list opens its master page.
xdotool type --delay 30 "+1000"
xdotool key Tab
sleep 2
xdotool key Return
sleep 2
shot 2-master
# From the number field through the header's edits to KST-Leiter, whose list F4 opens.
for _ in $(seq "${LEADER_TABS:-5}"); do xdotool key Tab; sleep 0.2; done
xdotool key F4
shown '^KST-Leiter$' 20 || fail "the KST-Leiter list did not open"
sleep 2
shot 3-lookup
# The list stands on manager 2; Up takes manager 1.
xdotool key Up
sleep 0.5
xdotool key Return
sleep 2
shown '^KST-Leiter$' 1 && fail "the KST-Leiter list is still open after Enter"
shot 4-taken
xdotool key ctrl+s
sleep 2
running || fail "vamo ended after the lookup"

end_program

after=$(sql "select personalnr from kst where kstnr = 1000")
[ "$after" = "1" ] || fail "cost centre 1000 has manager \"$after\" after the lookup, not 1"
echo "the manager taken from the list is stored"
