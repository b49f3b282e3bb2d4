// Writes a contacts database of N records the way the program's importers
// write data files: the data template, three number declarations, rows with
// all 23 attributes. The same N always gives the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dataset/number_text.h"
#include "storage/data_file.h"

using morvane::storage::RowValues;

namespace {

// Fixed, library-independent random numbers (SplitMix64).
class Random {
public:
    // The whole sequence follows from the seed: two generators made with the same seed return the
    // same numbers.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        // The state only ever grows by this odd constant, wrapping at 64 bits; the shifts and
        // multiplications below scramble a copy of it, so the result never feeds back into the
        // state.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, so n must be above zero. Callers add their own lower bound: 1 + Below(6)
    // gives 1 to 6.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // Chance(35) holds for the draws 0 to 34 out of 0 to 99. It takes one draw whether it holds or
    // not.
    bool Chance(int percent) { return Below(100) < percent; }
    // Taking the array by reference lets the compiler supply its length, so entries can be added
    // to a list without changing a count elsewhere.
    template <std::size_t N>
    const char* Pick(const char* const (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }

private:
    // Advanced by each draw, so one more or one fewer call to Next changes what later draws
    // return.
    std::uint64_t state_;
};

// Windows-1252 text: \xE9 é, \xE8 è, \xEA ê, \xC9 É, \xE7 ç, \xEB ë, \xEF ï, \xEE î, \xF4 ô, \xE0 à, \xFB û.
const char* const kLastNames[] = {
    "Martin",     "Bernard",    "Dubois",     "Thomas",     "Robert",   "Richard",    "Petit",
    "Durand",     "Leroy",      "Moreau",     "Simon",      "Laurent",  "Lef\xE8vre", "Michel",
    "Garcia",     "David",      "Bertrand",   "Roux",       "Vincent",  "Fournier",   "Morel",
    "Girard",     "Andr\xE9",   "Mercier",    "Dupont",     "Lambert",  "Bonnet",     "Fran\xE7ois",
    "Martinez",   "Legrand",    "Garnier",    "Faure",      "Rousseau", "Blanc",      "Gu\xE9rin",
    "Muller",     "Henry",      "Roussel",    "Nicolas",    "Perrin",   "Morin",      "Mathieu",
    "Cl\xE9ment", "Gauthier",   "Dumont",     "Lopez",      "Fontaine", "Chevalier",  "Robin",
    "Masson",     "Sanchez",    "G\xE9rard",  "Nguyen",     "Boyer",    "Denis",      "Lemaire",
    "Duval",      "Joly",       "Gautier",    "Roger",      "Roche",    "Roy",        "No\xEBl",
    "Meyer",      "Lucas",      "Meunier",    "Jean",       "Perez",    "Marchand",   "Dufour",
    "Blanchard",  "Marie",      "Barbier",    "Brun",       "Dumas",    "Brunet",     "Schmitt",
    "Leroux",     "Colin",      "Fernandez",  "Pierre",     "Renard",   "Arnaud",     "Rolland",
    "Caron",      "Aubert",     "Giraud",     "Leclerc",    "Vidal",    "Bourgeois",  "Renaud",
    "Lemoine",    "Picard",     "Gaillard",   "Philippe",   "Leclercq", "Lacroix",    "Fabre",
    "Dupuis",     "Olivier",    "Rodriguez",  "Da Silva",   "Hubert",   "Louis",      "Charles",
    "Guillot",    "Rivi\xE8re", "Le Gall",    "Guillaume",  "Adam",     "Rey",        "Moulin",
    "Gonzalez",   "Berger",     "Lecomte",    "Menard",     "Fleury",   "Deschamps",  "Carpentier",
    "Julien",     "Benoit",     "Paris",      "Maillard",   "Marchal",  "Aubry",      "Vasseur",
    "Le Roux",    "Renault",    "Jacquet",    "Collet",     "Prevost",  "Poirier",    "Charpentier",
    "Royer",      "Huet",       "Baron",      "Dupuy",      "Pons",     "Paul",       "Laine",
    "Carr\xE9",   "Breton",     "Remy",       "Schneider",  "Perrot",   "Guyot",      "Barre",
    "Marty",      "Cousin",     "\xC9tienne", "B\xE9rard",  "Daniel",   "Bouvier",    "L\xE9ger",
    "Besson",     "Hoarau",     "Chauvin",    "Pr\xE9vost", "Tessier",  "Lebrun",
};
// A \x escape swallows every hexadecimal digit that follows it. A name with a letter from a to f
// after an accent is therefore split into two adjacent literals, which the compiler joins: "L\xE9"
// and "a" form one entry, not two. A comma between them would make two names.
const char* const kFirstNames[] = {
    "Jean",
    "Marie",
    "Pierre",
    "Anne",
    "Michel",
    "Fran\xE7oise",
    "Andr\xE9",
    "Monique",
    "Philippe",
    "Isabelle",
    "Ren\xE9",
    "Sylvie",
    "Louis",
    "Catherine",
    "Alain",
    "Nathalie",
    "Jacques",
    "Christine",
    "Bernard",
    "Val\xE9rie",
    "\xC9milie",
    "Emile",
    "Emmanuel",
    "H\xE9l\xE8ne",
    "J\xE9r\xF4me",
    "Fran\xE7ois",
    "Ana\xEFs",
    "Chlo\xE9",
    "L\xE9"
    "a",
    "No\xEBl",
    "Ga\xEBlle",
    "Ma\xEBlle",
    "Beno\xEEt",
    "J\xE9r\xE9mie",
    "C\xE9line",
    "St\xE9phane",
    "S\xE9"
    "bastien",
    "Fr\xE9"
    "d\xE9ric",
    "Th\xE9o",
    "Z\xF6"
    "e",
    "Agn\xE8s",
    "Ir\xE8ne",
    "In\xE8s",
    "C\xE9"
    "dric",
    "Aur\xE9lie",
    "Am\xE9lie",
    "Lucas",
    "Hugo",
    "Camille",
    "Manon",
    "Julie",
    "Sarah",
    "Thomas",
    "Nicolas",
    "Julien",
    "Laurent",
    "Olivier",
    "Christophe",
    "David",
    "Sophie",
    "Sandrine",
    "Laure",
    "Paul",
    "Claire",
    "Vincent",
    "Yves",
};
// Here a letter that could be taken for a hexadecimal digit is written as an escape itself: \x61
// is the "a" that follows the accent in "Orl\xE9\x61ns".
const char* const kTowns[] = {
    "Paris",
    "Marseille",
    "Lyon",
    "Toulouse",
    "Nice",
    "Nantes",
    "Strasbourg",
    "Montpellier",
    "Bordeaux",
    "Lille",
    "Rennes",
    "Reims",
    "Saint-\xC9tienne",
    "Le Havre",
    "Toulon",
    "Grenoble",
    "Dijon",
    "Angers",
    "N\xEEmes",
    "Villeurbanne",
    "Clermont-Ferrand",
    "Le Mans",
    "Aix-en-Provence",
    "Brest",
    "Tours",
    "Amiens",
    "Limoges",
    "Annecy",
    "Perpignan",
    "Besan\xE7on",
    "Metz",
    "Orl\xE9\x61ns",
    "Rouen",
    "Mulhouse",
    "Caen",
    "Nancy",
    "Argenteuil",
    "Saint-Denis",
    "Roubaix",
    "Tourcoing",
    "Avignon",
    "Cr\xE9teil",
    "Poitiers",
    "Fr\xE9jus",
    "B\xE9ziers",
    "S\xE8te",
    "\xC9vry",
    "V\xE9nissieux",
    "Cergy",
    "Pessac",
    "Colmar",
    "Ch\xE2teauroux",
    "Alen\xE7on",
    "Ch\xE2lons-en-Champagne",
    "Saint-Malo",
    "La Rochelle",
    "Quimper",
    "Vannes",
    "Lorient",
    "Niort",
};
const char* const kStreetKinds[] = {"rue",    "avenue",  "boulevard", "all\xE9\x65",
                                    "chemin", "impasse", "place",     "quai"};
const char* const kStreetNames[] = {
    "de la R\xE9publique",
    "Victor Hugo",
    "Jean Jaur\xE8s",
    "des \xC9\x63oles",
    "du G\xE9n\xE9ral de Gaulle",
    "de l'\xC9glise",
    "des Pr\xE9s",
    "\xC9mile Zola",
    "Pasteur",
    "de la Gare",
    "du Ch\xE2teau",
    "des Lilas",
    "de la Libert\xE9",
    "Gambetta",
    "Carnot",
    "Voltaire",
    "du Moulin",
    "des Tilleuls",
    "de Verdun",
    "Anatole France",
    "de la Fontaine",
    "Saint-Exup\xE9ry",
    "des H\xEAtres",
    "du March\xE9",
    "Jules Ferry",
    "de Bretagne",
};
// In "M\xE9\x64\x65\x63in" three letters in a row, d, e and c, need an escape, because each could
// continue the one before; the i is no hexadecimal digit and ends the run.
const char* const kJobs[] = {
    "Ing\xE9nieur",  "Infirmi\xE8re", "Professeur",  "M\xE9\x64\x65\x63in",
    "Boulanger",     "P\xE2tissier",  "Comptable",   "Retrait\xE9",
    "\xC9tudiant",   "Architecte",    "Agriculteur", "\xC9lectricien",
    "Secr\xE9taire", "Avocat",        "Pharmacien",  "Biblioth\xE9\x63\x61ire",
    "Ch\xE9miste",   "Journaliste",   "Menuisier",   "Commer\xE7\x61nt",
};
// Several sentences hold double quotes, an ampersand or angle brackets, characters with a meaning
// in XML, so the generated comments are not just plain words.
const char* const kSentences[] = {
    "Membre depuis longtemps, tr\xE8s actif lors des r\xE9unions.",
    "A particip\xE9 \xE0 l'organisation de la f\xEAte du village.",
    "Pr\xE9\x66\xE8re \xEAtre contact\xE9 par courrier \xE9lectronique plut\xF4t que par t\xE9l\xE9phone.",
    "Cotisation r\xE9gl\xE9\x65 par ch\xE8que, re\xE7u envoy\xE9.",
    "Souhaite recevoir le bulletin trimestriel en version papier.",
    "Int\xE9ress\xE9 par les sorties en for\xEAt et les visites de ch\xE2teaux.",
    "Adresse \xE0 v\xE9rifier : le dernier courrier est revenu.",
    "B\xE9n\xE9vole pour l'accueil des nouveaux adh\xE9rents \"premi\xE8re ann\xE9\x65\".",
    "Ne pas appeler le mercredi apr\xE8s-midi & le dimanche.",
    "Allergique aux fruits \xE0 coque (repas annuel).",
    "Parrain\xE9 par un membre du bureau < 2010 >.",
    "A d\xE9m\xE9nag\xE9 r\xE9\x63\x65mment ; nouvelle adresse not\xE9\x65.",
};

// The result is text and keeps its leading zeros: the draws 0, 7, 1, 0, 0 give "07100". It uses n
// draws.
std::string Digits(Random& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng.Below(10));
    return s;
}

// Uses the dataset's own formatter, so that number fields are spelled the way the record engine
// spells them.
std::string Number(double v) {
    return morvane::dataset::FormatNumber(v);
}

// Values are indexed from 0 while fields are named from 1, so r[8] is F09. The index appears only
// in the mail address and the picture paths; everything else comes from the generator, so adding
// or removing a draw alters the fields and rows after it. Indexes 17 to 20 are not assigned here,
// and optional fields are left alone when their chance fails.
RowValues MakeRow(Random& rng, long index) {
    RowValues r;
    std::string last = rng.Pick(kLastNames);
    // About a third of the names are double. The second part is drawn from the same list and may
    // equal the first.
    if (rng.Chance(35)) last += std::string("-") + rng.Pick(kLastNames);
    // One name in ten is put in capitals, but only the letters a to z change: the accented bytes
    // lie outside that range, so "Lef\xE8vre" becomes "LEF\xE8VRE".
    if (rng.Chance(10))
        for (char& c : last) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    std::string first = rng.Pick(kFirstNames);
    if (rng.Chance(15)) first += std::string("-") + rng.Pick(kFirstNames);
    r[0] = last;
    r[1] = first;
    r[2] = std::to_string(1 + rng.Below(180)) + " " + rng.Pick(kStreetKinds) + " " + rng.Pick(kStreetNames);
    r[3] = Digits(rng, 5);
    r[4] = rng.Pick(kTowns);
    // Five pairs separated by spaces, such as "03 41 07 88 20"; the second digit runs from 1 to 7.
    r[5] = "0" + std::to_string(1 + rng.Below(7)) + " " + Digits(rng, 2) + " " + Digits(rng, 2) + " " +
           Digits(rng, 2) + " " + Digits(rng, 2);
    if (rng.Chance(70)) r[6] = "contact" + std::to_string(index) + "@exemple.fr";
    r[7] = rng.Pick(kJobs);
    // Whole years from 18 to 92.
    r[8] = Number(18 + rng.Below(75));                 // age
    // Dividing a whole number of hundredths keeps the fee to two decimals, from 10 to 309.99: a
    // draw of 11345 gives 12345 / 100 = 123.45.
    r[9] = Number((rng.Below(30000) + 1000) / 100.0);  // membership fee
    // Stopping at day 28 makes each date valid in any month. Day and month have no leading zero,
    // as in "7/3/2005", and the years run from 1990 to 2024.
    r[10] = std::to_string(1 + rng.Below(28)) + "/" + std::to_string(1 + rng.Below(12)) + "/" +
            std::to_string(1990 + rng.Below(35));
    r[11] = rng.Chance(90) ? "France" : "Belgique";
    if (rng.Chance(50)) r[12] = rng.Pick(kTowns);
    // From 41 to just under 51, in steps of a millionth: a draw of 7856600 gives 41 + 7.8566 =
    // 48.8566.
    if (rng.Chance(60)) r[13] = Number(41 + rng.Below(10000000) / 1000000.0);  // latitude
    if (rng.Chance(30)) r[14] = rng.Chance(50) ? "Oui" : "Non";
    if (rng.Chance(20)) r[15] = rng.Pick(kJobs);
    // The letter runs from A to F.
    if (rng.Chance(25)) r[16] = "Groupe " + std::string(1, static_cast<char>('A' + rng.Below(6)));
    std::string comment;
    // One to six sentences, drawn independently, so the same one can occur twice in a comment.
    int sentences = 1 + rng.Below(6);
    for (int i = 0; i < sentences; ++i) {
        // No separator goes before the first sentence; about three in ten of the others begin on a
        // new line, which gives the field multi-line text.
        if (i) comment += rng.Chance(30) ? "\r\n" : " ";
        comment += rng.Pick(kSentences);
    }
    r[21] = comment;
    // Four rows in ten have pictures. The list has ten places, each opened by a bar, and the
    // places past the used ones stay empty. For index 5 with 3 used it is
    // "|C:\Photos\5_1.bmp|C:\Photos\5_2.jpg|C:\Photos\5_3.jpg" followed by seven bars.
    if (rng.Chance(40)) {
        std::string list;
        int used = 1 + rng.Below(10);
        for (int i = 0; i < 10; ++i) {
            list += "|";
            if (i < used)
                list += "C:\\Photos\\" + std::to_string(index) + "_" + std::to_string(i + 1) +
                        (i % 3 ? ".jpg" : ".bmp");
        }
        r[22] = list;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RECORDS OUTPUT [TEMPLATE]\n", argv[0]);
        return 2;
    }
    // Text that is not a number reads as 0, which gives a file with a header and closing tags but
    // no rows.
    long count = std::atol(argv[1]);
    std::string templatePath = argc > 3 ? argv[3] : MORVANE_TEMPLATE;
    std::ifstream in(templatePath, std::ios::binary);
    std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A template that cannot be opened leaves the header empty, so this one size check covers a
    // missing file as well as one of the wrong length.
    if (header.size() != static_cast<std::size_t>(morvane::storage::kTemplateSize)) {
        std::fprintf(stderr, "cannot read the data template %s\n", templatePath.c_str());
        return 1;
    }
    // Keeps only what comes before the rows; the closing tags are written again after the last
    // row.
    header.resize(static_cast<std::size_t>(morvane::storage::kTemplateRowsOffset));
    // These are field numbers counted from 1: 9, 10 and 14 are r[8], r[9] and r[13], the values
    // MakeRow passes through Number. A numeric field added there needs its number here too.
    for (int n : {9, 10, 14})
        header.replace(static_cast<std::size_t>(morvane::storage::DeclarationSlotOffset(n)),
                       morvane::storage::kNumericDeclarationSize, morvane::storage::NumericDeclaration(n));

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    // The seed is fixed, so a run does not depend on the clock or on the machine's entropy.
    Random rng(20240601);
    std::string buffer = header;
    for (long i = 0; i < count; ++i) {
        morvane::storage::AppendRow(buffer, MakeRow(rng, i));
        // Rows gather in memory and go out once they pass 4 MiB (1 << 22 bytes), which keeps
        // memory use level however many records are asked for.
        if (buffer.size() > (1u << 22)) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    // The buffer still holds the rows since the last write, or the header too for a small file, so
    // the tags land right after them.
    buffer += morvane::storage::kClosingTags;
    bool ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
    // fclose stands first in the condition so that the file is closed even when the write before
    // it failed; it can also report an error of its own while flushing.
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}
