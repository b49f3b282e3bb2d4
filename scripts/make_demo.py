#!/usr/bin/env python3
"""Writes the demo database data/Demo.par + data/Demo.xml (French contacts with
accents, two number fields, notes, pictures) and its portraits in
data/demo_photos/, drawn here with ImageMagick's `convert`. Picture entries are
relative to the database's folder. Deterministic: run it again for the same bytes."""
import os
import random
import unicodedata
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")

LABELS = ["Nom", "Prénom", "Adresse", "Code postal", "Ville", "Téléphone", "Courriel",
          "Profession", "Âge", "Cotisation €"] + [""] * 11 + ["Notes"]
NUMBER_FIELDS = {9, 10}  # Âge, Cotisation (1-based field numbers)
WIDTHS = [110, 95, 160, 70, 110, 95, 170, 110, 45, 80] + [145] * 11 + [260]

PEOPLE = [
    ("Dupont", "Élodie", "Lyon", "69003", "Pharmacienne"),
    ("Lefèvre", "Théo", "Nantes", "44000", "Boulanger"),
    ("Moreau", "Chloé", "Bordeaux", "33000", "Architecte"),
    ("Girard", "Noël", "Lille", "59000", "Professeur"),
    ("Bérenger", "Anaïs", "Grenoble", "38000", "Infirmière"),
    ("Rousseau", "François", "Strasbourg", "67000", "Ingénieur"),
    ("Fournier", "Inès", "Toulouse", "31000", "Avocate"),
    ("Lambert", "Jérôme", "Montpellier", "34000", "Menuisier"),
    ("Bonnet", "Maëlle", "Rennes", "35000", "Vétérinaire"),
    ("Mercier", "Loïc", "Dijon", "21000", "Cuisinier"),
    ("Faure", "Léa", "Angers", "49000", "Graphiste"),
    ("André", "Benoît", "Reims", "51100", "Viticulteur"),
    ("Chevalier", "Zoé", "Nice", "06000", "Journaliste"),
    ("Gauthier", "Hélène", "Limoges", "87000", "Bibliothécaire"),
    ("Perrin", "Raphaël", "Le Mans", "72000", "Électricien"),
    ("Robin", "Céline", "Tours", "37000", "Sage-femme"),
    ("Clément", "Gaëtan", "Brest", "29200", "Marin"),
    ("Morin", "Agnès", "Amiens", "80000", "Comptable"),
    ("Nicolas", "Josué", "Metz", "57000", "Horloger"),
    ("Henry", "Solène", "Besançon", "25000", "Musicienne"),
    ("Roussel", "Mathéo", "Caen", "14000", "Pâtissier"),
    ("Garnier", "Aurélie", "Nîmes", "30000", "Pharmacienne"),
    ("Leroy", "Clément", "Annecy", "74000", "Guide de montagne"),
    ("Émery", "Béatrice", "Poitiers", "86000", "Chercheuse"),
    ("Dubois", "Adèle", "Orléans", "45000", "Fleuriste"),
    ("Vidal", "Jérémie", "Perpignan", "66000", "Viticulteur"),
    ("Lemaître", "Océane", "Rouen", "76000", "Traductrice"),
    ("Brun", "Aloïs", "Clermont-Ferrand", "63000", "Mécanicien"),
    ("Blanc", "Noémie", "Avignon", "84000", "Comédienne"),
    ("Guérin", "Cédric", "La Rochelle", "17000", "Ostréiculteur"),
    ("Fontaine", "Lucie", "Chambéry", "73000", "Kinésithérapeute"),
    ("Caron", "Hervé", "Pau", "64000", "Photographe"),
    ("Muller", "Clémence", "Colmar", "68000", "Oenologue"),
    ("Da Silva", "João", "Lyon", "69007", "Maçon"),
    ("O'Neill", "Siobhán", "Paris", "75011", "Libraire"),
    ("Barbier", "Étienne", "Paris", "75005", "Historien"),
]
STREETS = ["rue de la République", "avenue Jean-Jaurès", "place du Marché", "rue des Écoles",
           "boulevard Saint-Michel", "chemin des Vignes", "rue de l'Église", "allée des Tilleuls",
           "quai des Célestins", "rue Émile-Zola"]
NOTES = ["Rencontré(e) au salon du livre ; très sympathique.",
         "Préfère être contacté(e) le matin.\r\nNe pas appeler le dimanche.",
         "Membre du bureau depuis 2019 - trésorier adjoint.",
         "A prêté « Les Misérables » (tome 2), à récupérer.",
         "",
         "Allergie : noisettes. Penser au gâteau sans fruits à coque !",
         "Adresse à vérifier après le déménagement prévu en été."]
COLOURS = ["#E07A5F", "#3D405B", "#81B29A", "#F2CC8F", "#6D597A", "#457B9D", "#E76F51", "#2A9D8F"]


def escape(value):
    out = bytearray()
    for b in value.encode("cp1252"):
        if b in (0x0A, 0x0D):
            out.append(b)
        elif b < 0x20:
            out += b"?"
        elif b == 0x22:
            out += b"&quot;"
        elif b == 0x26:
            out += b"&amp;"
        elif b == 0x27:
            out += b"&apos;"
        elif b == 0x3C:
            out += b"&lt;"
        elif b == 0x3E:
            out += b"&gt;"
        elif b == 0x5C:
            out += b"&#092;"
        elif b == 0x80:
            out += b"&#128;"
        elif 0x81 <= b <= 0xA0:
            out += b"?"
        elif b >= 0xA1:
            out += b"&#%03d;" % b
        else:
            out.append(b)
    return bytes(out)


def row(values):
    out = b'<ROW F01="' + escape(values[0])
    for n in range(2, 24):
        out += b'" F%02d="' % n + escape(values[n - 1])
    return out + b'"/>'


def portrait(path, initials, colour):
    subprocess.run(["convert", "-size", "240x300", "xc:" + colour,
                    "-fill", "#FFFFFF", "-draw", "circle 120,115 120,55",
                    "-draw", "ellipse 120,300 95,85 180,360",
                    "-fill", colour, "-font", "DejaVu-Sans-Bold", "-pointsize", "44",
                    "-gravity", "north", "-annotate", "+0+88", initials,
                    "-quality", "88", path], check=True)


def main():
    rnd = random.Random(34)
    photos = os.path.join(DATA, "demo_photos")
    os.makedirs(photos, exist_ok=True)
    par = bytearray(open(os.path.join(DATA, "Morvane_par.ref"), "rb").read())
    for k, label in enumerate(LABELS):
        raw = label.encode("cp1252")[:15]
        par[41 + 80 * k:56 + 80 * k] = (raw + b"\0" + b" " * 15)[:15]
        par[57 + 80 * k:61 + 80 * k] = WIDTHS[k].to_bytes(4, "little", signed=True)
        par[20 + 80 * k:26 + 80 * k] = b"integr" if (k + 1) in NUMBER_FIELDS else b"string"
    par[41 + 80 * 22:56 + 80 * 22] = b"PHOTO          "
    par[57 + 80 * 22:61 + 80 * 22] = (200).to_bytes(4, "little", signed=True)
    open(os.path.join(DATA, "Demo.par"), "wb").write(par)

    xml = bytearray(open(os.path.join(DATA, "Morvane_xml.ref"), "rb").read())
    for n in NUMBER_FIELDS:
        off = 149 + 57 * (n - 2)
        xml[off:off + 55] = ('<FIELD attrname="F%02d" fieldtype="r8"/>' % n).ljust(55).encode()
    values = []
    for i, (nom, prenom, ville, cp, metier) in enumerate(PEOPLE):
        v = [""] * 23
        v[0], v[1] = nom, prenom
        v[2] = "%d %s" % (rnd.randint(1, 120), rnd.choice(STREETS))
        v[3], v[4] = cp, ville
        v[5] = "0%d %02d %02d %02d %02d" % (rnd.randint(1, 6), rnd.randint(10, 99), rnd.randint(10, 99),
                                            rnd.randint(10, 99), rnd.randint(10, 99))
        mail = (prenom + "." + nom).lower()
        for a, b in (("é", "e"), ("è", "e"), ("ë", "e"), ("ê", "e"), ("à", "a"), ("ï", "i"), ("î", "i"),
                     ("ô", "o"), ("ç", "c"), ("œ", "oe"), ("'", ""), (" ", ""), ("ã", "a"), ("á", "a")):
            mail = mail.replace(a, b)
        v[6] = mail + "@exemple.fr"
        v[7] = metier
        v[8] = str(rnd.randint(19, 78))
        v[9] = rnd.choice(["25", "25", "40", "12.5", "60", ""])
        v[21] = NOTES[i % len(NOTES)]
        if i % 3 != 2:
            name = "%02d_%s.jpg" % (i + 1, nom.lower().replace(" ", "_").replace("'", ""))
            name = unicodedata.normalize("NFKD", name).encode("ascii", "ignore").decode()
            portrait(os.path.join(photos, name), prenom[0] + nom[0], COLOURS[i % len(COLOURS)])
            v[22] = "|demo_photos/" + name + "|" * 9
        values.append(v)
    # The first record is a family album: ten pictures, as the ten-pictures window shows them.
    album = [v[22].split("|")[1] for v in values if v[22]][:10]
    values[0][22] = "".join("|" + entry for entry in album)
    rows = b"".join(row(v) for v in values)
    xml = xml[:1447] + rows + b"</ROWDATA></DATAPACKET>"
    open(os.path.join(DATA, "Demo.xml"), "wb").write(xml)


if __name__ == "__main__":
    main()
