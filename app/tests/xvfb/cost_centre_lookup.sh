#!/usr/bin/env bash
# A "..." lookup of a master form as a user meets it: the operator logs on to a new demo client, opens
# Stammdaten -> Kostenstellen from the menu, goes to cost centre 1000's master page, opens the KST-Leiter list with
# its "..." button, takes the row above with a double click, saves with the bar's check mark and ends the program;
# the manager chosen is stored in KST. Usage: cost_centre_lookup.sh <folder of vamo and vamoclient>. Exit 77
# (skipped) without Xvfb or xdotool.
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
# The filter line has the focus: the word +1000 leaves one cost centre, a double click on it opens its master page.
xdotool type --delay 30 "+1000"
xdotool key Tab
sleep 2
xdotool mousemove 60 198 click --repeat 2 --delay 80 1
sleep 2
shot 2-master
# The "..." beside KST-Leiter in the page's header opens the list of the personnel.
xdotool mousemove 653 183 click 1
shown '^KST-Leiter$' 20 || fail "the KST-Leiter list did not open"
sleep 2
shot 3-lookup
# The list opens below the edit, standing on manager 2; a double click on the row above it (manager 1) takes it.
xdotool mousemove 691 258 click --repeat 2 --delay 80 1
sleep 2
shown '^KST-Leiter$' 1 && fail "the KST-Leiter list is still open after the double click"
shot 4-taken
# Saved with the navigation bar's check mark.
xdotool mousemove 289 99 click 1
sleep 2
running || fail "vamo ended after the lookup"

end_program

after=$(sql "select personalnr from kst where kstnr = 1000")
[ "$after" = "1" ] || fail "cost centre 1000 has manager \"$after\" after the lookup, not 1"
echo "the manager taken from the list is stored"
