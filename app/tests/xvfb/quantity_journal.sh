#!/usr/bin/env bash
# The quantity journal as a user meets it: a demo client is created, `vamo` runs under a virtual X server, the
# operator logs on, answers the company form of the first logon, opens Buchungen -> Identbuchen with the keyboard,
# inserts a quantity posting and types it cell by cell (the new row starts on its date; the ident number fills
# sender, activity type and text); Enter on the receiver stores it. Esc goes to the selection, the posting's text
# there leaves only it in the grid, and a double click on its quantity opens the document extract. The program
# ends through Firma -> Ende, and the posting is in K_IDENTBUCH. Usage: quantity_journal.sh <folder of vamo and
# vamoclient>. Exit 77 (skipped) without Xvfb or xdotool.
# shellcheck source=app/tests/xvfb/_common.sh
. "$(dirname "$0")/_common.sh"

start_vamo Bedname=ADMIN "Passwort=$password"
answer_company_form

menu_line b Down # Buchungen -> Identbuchen, the menu's second line
shot 1-journal
# A new row, then the cells: date, ident number (sender and activity type come with it), text, quantity,
# receiver; Enter in the receiver stores the row.
year=$(date +%Y)
new_row
cell "20.03.$year"
cell I1001
sleep 0.5
xdotool key Return Return ctrl+a
cell Bildschirmtest
cell 12,5
cell T100
sleep 2
shot 2-stored
running || fail "vamo ended after the store"

# Esc twice (the cell editor, then the grid) moves to the selection; the posting's text leaves only it in the grid.
xdotool key Escape Escape
sleep 0.5
xdotool type --delay 30 "Bildschirmtest"
xdotool key Tab
sleep 2
shot 3-selected
# A double click on the quantity of the first row (an editable cell) opens the document extract.
xdotool mousemove 749 198 click --repeat 2 --delay 80 1
shown '^Belegauszug' 30 || fail "no document extract after the double click"
shot 4-extract
focus '^Belegauszug'
xdotool key Escape
sleep 1
shown '^Belegauszug' 1 && xdotool key alt+F4 && sleep 1
running || fail "vamo ended after the extract"

end_program

rows=$(sql "select count(*) from k_identbuch where identnr = 'I1001' and ktnr = 'K3100' and leistnr = 1 and empfktnr = 'T100' and buchmenge = 12.5 and buchtext = 'Bildschirmtest' and monat = ${year}03 and herkunft = 'M'")
[ "$rows" = "1" ] || fail "K_IDENTBUCH holds $rows postings of the typed row, not 1"
echo "the typed quantity posting is stored and its extract opened by a double click"
