#!/usr/bin/env bash
# A new operator with a password, made as a user makes one: ADMIN logs on, opens Firma -> Systemadministration ->
# Menü/Rechteverwaltung, inserts an operator on the page "Bediener", types the password and leaves the edit with
# Tab, saves, closes the form and ends the program. The operator's row holds a password hash; the program started
# again with a wrong password does not log the operator on, with the typed password it does (a logon that submits
# itself from the command line, after which the main window must still take mouse and keys). The new operator then
# opens Stammdaten -> Kostenstellen from the menu, goes to cost centre 1000's master page, opens the KST-Leiter list
# with its "..." button, takes the row above with a double click, saves with the bar's check mark and ends the
# program; the manager chosen is stored in KST.
# Usage: operator_password.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

operator=NEU
operator_password=Geheim7

before=$(sql "select personalnr from kst where kstnr = 1000")
[ "$before" = "2" ] || fail "the demo cost centre 1000 has manager \"$before\", not 2"

start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form

# Firma -> Systemadministration (third line) -> Menü/Rechteverwaltung (its first line): a window of its own.
focus 'Muster GmbH$'
xdotool key alt+f
sleep 1
xdotool key Down Down Right
sleep 0.5
xdotool key Return
focus 'Rechteverwaltung$'
rights=$(xdotool search --onlyvisible --name 'Rechteverwaltung$' | tail -1)
sleep 3
shot 1-rights
# Places inside the form (no window manager: the window's origin is its client area's): the tab "Bediener" beside
# "Menü", and on its navigation bar (792 pixels wide) the buttons FIRST PRIOR NEXT LAST | DELETE INSERT | SAVE
# CANCEL from the left, 28 pixels each, and EXIT at the right end.
click_in_form() {
  xdotool mousemove --window "$rights" "$1" "$2" click 1
  sleep 0.7
}
click_in_form 86 12
shot 2-operators
click_in_form 174 42
focus '^Neuen Bediener einfügen$'
xdotool type --delay 30 "$operator"
xdotool key Return
sleep 1
# The focus is in the name edit: Tab to the password, type it, Tab out of it, save.
focus 'Rechteverwaltung$'
xdotool key Tab
xdotool type --delay 30 "$operator_password"
xdotool key Tab
sleep 0.5
shot 3-typed
click_in_form 212 42
sleep 1
shot 4-saved
# Close the form with the bar's exit button at its right end, and end the program.
click_in_form 780 42
for _ in $(seq 50); do shown 'Rechteverwaltung$' 0.2 || break; done
running || fail "vamo ended with the rights form"
end_program

hash=$(sql "select passwort from usertable where programm = 'VAMO' and bedienernr = '$operator'")
case "$hash" in
  '$argon2id$'*) ;;
  *) fail "the new operator's password is not stored as a hash: \"$hash\"" ;;
esac
echo "the new operator is stored with a password hash"

# A wrong password does not log on.
start_vamo "Bedname=$operator" "Passwort=falsch"
if shown "/$operator - .*Muster GmbH\$" 15; then
  fail "the operator logged on with a wrong password"
fi
kill -9 "$vamo_pid" 2>/dev/null || true
wait "$vamo_pid" 2>/dev/null || true
vamo_pid=

# The typed password logs on.
start_vamo "Bedname=$operator" "Passwort=$operator_password"
focus "/$operator - .*Muster GmbH\$"
sleep 2
shot 5-logged-on
running || fail "vamo ended after the operator's logon"
echo "the new operator logs on with the typed password"

# Stammdaten -> Kostenstellen (the menu's first line).
focus 'Muster GmbH$'
xdotool key alt+s
sleep 1
xdotool key Return
sleep 6
shot 6-list
open_cost_centre 1000
shot 7-master
# The "..." beside KST-Leiter in the page's header opens the list of the personnel.
xdotool mousemove 653 183 click 1
shown '^KST-Leiter$' 20 || fail "the KST-Leiter list did not open"
sleep 2
shot 8-lookup
# The list opens below the edit, standing on manager 2; a double click on the row above it (manager 1) takes it.
xdotool mousemove 691 258 click --repeat 2 --delay 80 1
sleep 2
shown '^KST-Leiter$' 1 && fail "the KST-Leiter list is still open after the double click"
shot 9-taken
# Saved with the navigation bar's check mark.
xdotool mousemove 289 99 click 1
sleep 2
running || fail "vamo ended after the lookup"

end_program

after=$(sql "select personalnr from kst where kstnr = 1000")
[ "$after" = "1" ] || fail "cost centre 1000 has manager \"$after\" after the lookup, not 1"
echo "the manager taken from the list is stored"
