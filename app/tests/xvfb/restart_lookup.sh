#!/usr/bin/env bash
# The second start of the program as a user meets it: the operator logs on to a new demo client (the company form
# of the first logon answered) and ends the program; started again, the logon submits itself straight into the
# client and the cost-centre list opened from Stammdaten -> Kostenstellen takes mouse clicks and keys: a click into
# the Selektion edit and the word +1000 leave cost centre 1000, whose master page a double click on the row opens.
# Usage: restart_lookup.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form
sleep 2
end_program

# The second start: no company form, the last client is opened at once.
start_vamo Bedname=ADMIN "Passwort=$password"
focus 'Muster GmbH$'
shown '^Mandantendaten$' 3 && fail "the company form is shown again on the second start"

# Stammdaten -> Kostenstellen (the menu's first line).
xdotool key alt+s
sleep 1
xdotool key Return
sleep 6
shot 1-list
# A click into the Selektion edit, the word +1000 and Tab leave the one cost centre.
xdotool mousemove 225 157 click 1
sleep 0.5
xdotool type --delay 30 "+1000"
xdotool key Tab
sleep 2
shot 2-filtered
# A double click on its row opens its master page, whose header has the "..." of the KST-Leiter edit: its list
# opening shows that the page is there and takes clicks.
xdotool mousemove 60 198 click --repeat 2 --delay 80 1
sleep 2
shot 3-master
xdotool mousemove 653 183 click 1
shown '^KST-Leiter$' 20 || fail "the master page of cost centre 1000 did not open (no KST-Leiter list from its header)"
shot 4-lookup
xdotool key Escape
sleep 1
shown '^KST-Leiter$' 1 && fail "the KST-Leiter list did not close with Esc"
running || fail "vamo ended after the lookup"

end_program
echo "the second start takes mouse clicks and keys in the cost-centre form"
