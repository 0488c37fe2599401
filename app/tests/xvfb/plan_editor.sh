#!/usr/bin/env bash
# The plan of a cost centre as a user keeps it: logon, Buchungen -> Plan - Bearbeitung from the menu, K3000 chosen
# in the list with the keyboard, its cost type 4200 opened in the plan editor, the method "V-Verteilen" picked from
# its list by its letter, 24000 typed as the fixed total, spread with "Berechnen" and saved; the editor is left, the
# program ends through Firma -> Ende, and the twelve months of the current year hold 2000 each. Usage:
# plan_editor.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form

menu_line b Down Down # Buchungen -> Plan - Bearbeitung, the menu's third line
shot 1-list
# The list of accounts: the first row clicked, two down to K3000, Enter shows its plan page; there the first cost
# type (4000) clicked, one down to 4200, Enter opens the editor.
xdotool mousemove 40 197 click 1
sleep 0.5
xdotool key Down Down Return
sleep 3
xdotool mousemove 40 227 click 1
sleep 0.5
xdotool key Down Return
editor=$(find_window '^Plankosten$' 30) || fail "the plan editor did not open"
eval "$(xdotool getwindowgeometry --shell "$editor")"
sleep 2
shot 2-editor
# At the editor's own places: the method's combo (a click opens its list, "V" marks "V-Verteilen", Enter takes it),
# "Betrag fix", "Berechnen", then the navigator's save and the exit button.
at() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep 0.5; }
at 150 414
xdotool type V
xdotool key Return
sleep 1
at 490 439
xdotool key ctrl+a
xdotool type --delay 40 24000
xdotool key Tab
at 490 515
sleep 1
shot 3-spread
at 18 17
sleep 1
at 542 17
sleep 1
shown '^Plankosten$' 1 && fail "the plan editor is still open after its exit button"
running || fail "vamo ended after the save"

end_program

year=$(date +%Y)
months=$(sql "select count(*) || '/' || cast(min(fixkost) as integer) || '/' || cast(max(fixkost) as integer) from k_autobuch where ktnr = 'K3000' and koartnr = 4200 and kostendef = 'PLAN' and monat between ${year}01 and ${year}12")
[ "$months" = "12/2000/2000" ] || fail "the plan of K3000/4200 over $year is $months (months/least/most), not twelve months of 2000"
method=$(sql "select erfasart || '/' || cast(planfix as integer) from k_planvor where ktnr = 'K3000' and koartnr = 4200")
[ "$method" = "V/24000" ] || fail "the presets are $method, not V/24000"
echo "the spread plan is stored"
