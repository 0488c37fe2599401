#!/usr/bin/env python3
"""Writes Lexikon/LÄNDER.csv from Debian's iso-codes package (ISO 3166-1 with the German names).

    apt-get install iso-codes gettext && python3 plugins/brqplz/make_laender.py
"""
import csv, gettext, json, os

here = os.path.dirname(os.path.abspath(__file__))
with open('/usr/share/iso-codes/json/iso_3166-1.json', encoding='utf-8') as f:
    countries = json.load(f)['3166-1']
german = gettext.translation('iso_3166-1', '/usr/share/locale', languages=['de'])
rows = []
for c in countries:
    name = german.gettext(c['name'])
    rows.append((c['alpha_2'], name, c['alpha_3'], c['numeric']))
rows.sort(key=lambda r: r[1].casefold())
with open(os.path.join(here, 'Lexikon', 'LÄNDER.csv'), 'w', encoding='cp1252', errors='replace', newline='') as f:
    w = csv.writer(f, delimiter=';', lineterminator='\r\n')
    w.writerow(('KZ', 'LAND', 'ISO3', 'NUMMER'))
    w.writerows(rows)
