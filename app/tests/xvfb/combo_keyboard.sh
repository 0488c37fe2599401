#!/usr/bin/env bash
# A choice made with the keyboard in an open list: the operator logs on, opens Buchungen -> Buchen from the menu,
# goes to its page "Einstellungen" with Alt+L, clicks into "aktuelle Buchungsperiode" (its list opens; Esc closes
# it), opens the list with Alt+Down, goes to its last line (period 13) with End and takes it with Return; the program
# ends through Firma -> Ende, and K_BASIS holds period 13 as the current one. Usage: combo_keyboard.sh <folder of vamo and vamoclient>.
# Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

before=$(sql "select aktper from k_basis")
[ "$before" != "13" ] || fail "the demo client is already on period 13"

start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form

menu_line b # Buchungen -> Buchen, the menu's first line
shot 1-journal
focus 'Muster GmbH$'
xdotool key alt+l
sleep 1
shot 2-settings
# A click into the period's combo gives it the focus (and opens its list, which Esc closes again); Alt+Down opens
# the list with the keyboard.
xdotool mousemove 311 538 click 1
sleep 1
xdotool key Escape
sleep 0.5
xdotool key alt+Down
sleep 1
shot 3-open-list
xdotool key End
sleep 0.5
xdotool key Return
sleep 2
shot 4-chosen
running || fail "vamo ended after the choice"

end_program

after=$(sql "select aktper from k_basis")
[ "$after" = "13" ] || fail "K_BASIS holds period \"$after\" (before: $before), not the 13 chosen with End and Return"
echo "the period chosen with the keyboard is stored"
