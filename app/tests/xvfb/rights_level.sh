#!/usr/bin/env bash
# A group's read-only level on a menu entry holds on the form it opens: group TEST'G gets the administrator's menu
# with "3 - Nur Lesen" on the line Kostenstellen, operator TESTE belongs to it. TESTE logs on, opens Stammdaten ->
# Kostenstellen from the menu, opens cost centre 1000, clicks into Bez. 2, types and clicks the bar's check mark,
# and ends the program: Bez. 2 of cost centre 1000 is unchanged.
# Usage: rights_level.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

operator=TESTE

# The first logon answers the company form; the program then ends.
start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form
sleep 2
end_program

# The group's menu text: the administrator's, with level 3 on the line Kostenstellen; the operator logs on with the
# administrator's password.
sql "insert into menues (programm, gruppe, menuememo) select programm, 'TEST''G', replace(menuememo,
  '\"Kostenstellen\",\"TKKostenstellen||||\",,0,', '\"Kostenstellen\",\"TKKostenstellen||||\",,3,')
  from menues where programm = 'VAMO' and gruppe = 'ADMIN'" >/dev/null
sql "insert into usertable (programm, bedienernr, bedienername, gruppe, passwort) select programm, '$operator',
  'Test', 'TEST''G', passwort from usertable where programm = 'VAMO' and bedienernr = 'ADMIN'" >/dev/null
level=$(sql "select count(*) from menues where gruppe = 'TEST''G' and menuememo containing
  '\"TKKostenstellen||||\",,3,'")
[ "$level" = "1" ] || fail "group TEST'G has no read-only line Kostenstellen"
before=$(sql "select bezeich2 from kst where kstnr = 1000")

start_vamo "Bedname=$operator" "Passwort=$password"
focus "/$operator - .*Muster GmbH\$"
sleep 2
shot 1-logged-on

# Stammdaten -> Kostenstellen (the menu's first line), cost centre 1000's master page.
menu_line s
shot 2-list
open_cost_centre 1000
shot 3-master
# Bez. 2 in the page's header: a click into it, End, a typed text; then the bar's check mark.
xdotool mousemove 430 183 click 1
sleep 0.5
xdotool key End
xdotool type --delay 30 "Geaendert"
sleep 0.5
shot 4-typed
xdotool mousemove 289 99 click 1
sleep 2
shot 5-saved
running || fail "vamo ended on the read-only form"

end_program

after=$(sql "select bezeich2 from kst where kstnr = 1000")
[ "$after" = "$before" ] || fail "Bez. 2 of cost centre 1000 changed from \"$before\" to \"$after\" on a read-only form"
echo "the read-only level of the menu entry kept Bez. 2 unchanged"
