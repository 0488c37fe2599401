#!/usr/bin/env bash
# The whole program as a user meets it: a demo client is created, `vamo` runs under a virtual X server, the operator
# logs on, answers the company form of the first logon, opens Buchungen -> Buchen with the keyboard, inserts a posting
# and types it cell by cell, then a second one leaving the cost type with Tab and going on with Tab past the
# read-only document number; the program still runs after the stores, ends through Firma -> Ende, and both postings
# are in K_BUCH. Usage: journal_posting.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form

menu_line b # Buchungen -> Buchen, the menu's first line
shot 1-journal
# Into the journal grid, Ins, then the cells: date, account, cost type (Enter passes the document number, drawn by
# the system and read-only), text, debit/credit, amount; Enter in the amount stores the row.
year=$(date +%Y)
new_row
cell "20.03.$year"
cell K1000
cell 4000
cell Bildschirmtest
xdotool key Return
cell "123,45"
sleep 2
shot 2-stored
running || fail "vamo ended after the store"

# A newcomer's second posting: Tab leaves the cost type for the document number, Tab there goes on to the text and
# keeps the row.
new_row
cell "21.03.$year"
cell K1000
xdotool type --delay 30 4000
xdotool key Tab
sleep 0.5
xdotool key Tab
sleep 0.5
cell Tabulatortest
xdotool key Return
cell "6,78"
sleep 2
shot 3-tab-stored
running || fail "vamo ended after the second store"

end_program

rows=$(sql "select count(*) from k_buch where ktnr = 'K1000' and koartnr = 4000 and betrag = 123.45 and butext = 'Bildschirmtest' and monat = ${year}03")
[ "$rows" = "1" ] || fail "K_BUCH holds $rows postings of the typed row, not 1"
rows=$(sql "select count(*) from k_buch where ktnr = 'K1000' and koartnr = 4000 and betrag = 6.78 and butext = 'Tabulatortest' and monat = ${year}03")
[ "$rows" = "1" ] || fail "K_BUCH holds $rows postings of the row typed with Tab, not 1"
echo "the typed postings are stored"
