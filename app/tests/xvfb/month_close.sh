#!/usr/bin/env bash
# The month-end closing as a user runs it: logon, Buchungen -> Monatsabschluss from the menu, "löschen bis" of the
# postings checked, Start; the run exports and deletes the postings up to January and cleans up after itself (with
# the postings' indexes off while it reads); Abbruch closes the window and the program ends through Firma -> Ende.
# The postings of January are gone, their export file is there, and every index is on. Then an index is left off as
# a closing killed in its cleanup leaves it, and the next start of the program builds it again. Usage:
# month_close.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

# The demo client's fiscal year is this calendar year, with ten postings in each of its first three months.
year=$(date +%Y)
export_file="$(dirname "$database")/Buchungen_31.01.$year.XML"
[ "$(sql "select count(*) from k_buch where monat = ${year}01")" = 10 ] || fail "the demo client has no 10 postings in 01.$year"
start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form

menu_line b Down Down Down Down # Buchungen -> Monatsabschluss, the menu's fifth line
focus '^Monatsabschluss'
shot 1-form
xdotool mousemove 622 227 click 1 # "löschen bis 31.01.<year>" of the postings
sleep 0.5
xdotool key alt+s
for _ in $(seq 60); do
  [ -f "$export_file" ] && break
  sleep 1
done
sleep 2
shot 2-run
xdotool key alt+a
gone '^Monatsabschluss' 10 || fail "the closing window did not close with Abbruch"
end_program

left=$(sql "select count(*) from k_buch where monat <= ${year}01")
[ "$left" = 0 ] || fail "$left postings up to 01.$year are left"
[ "$(sql "select count(*) from k_buch")" = 20 ] || fail "the postings after 01.$year are not all there"
[ -f "$export_file" ] || fail "no export file $(basename "$export_file")"
off=$(sql "select count(*) from rdb\$indices where rdb\$index_inactive = 1")
[ "$off" = 0 ] || fail "$off indexes are off after the closing"

sql "alter index K_BUCH_MONAT inactive" >/dev/null
[ "$(sql "select count(*) from rdb\$indices where rdb\$index_inactive = 1")" = 1 ] || fail "the index could not be switched off"
start_vamo Bedname=ADMIN "Passwort=$password"
focus 'Muster GmbH$'
end_program
off=$(sql "select count(*) from rdb\$indices where rdb\$index_inactive = 1")
[ "$off" = 0 ] || fail "$off indexes are still off after the next start"
echo "the month is closed, its postings exported and deleted, every index on"
