#!/usr/bin/env bash
# The whole program as a user meets it: a demo client is created, `vamo` runs under a virtual X server, the operator
# logs on, answers the company form of the first logon, opens Buchungen -> Buchen with the keyboard, inserts a posting
# and types it cell by cell; the program still runs after the store, ends through Firma -> Ende, and the posting is
# in K_BUCH. Usage: journal_posting.sh <folder of vamo and vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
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

end_program

rows=$(sql "select count(*) from k_buch where ktnr = 'K1000' and koartnr = 4000 and betrag = 123.45 and butext = 'Bildschirmtest' and monat = ${year}03")
[ "$rows" = "1" ] || fail "K_BUCH holds $rows postings of the typed row, not 1"
echo "the typed posting is stored"
