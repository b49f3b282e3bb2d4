/*
 * Holds the program's French and English texts and hands them out as Windows-1252. Two constant
 * tables are written in UTF-8: messages found by their number, and control texts found by window
 * name. Each is converted as a whole the first time it is asked for and then kept for the run, so
 * callers get references into shared, unchanging data. The fill functions work on a copy of a text
 * and all put their values in through FillFrom. The file error messages are built apart from the
 * tables, in English whatever the language.
 */
#include "base/texts.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

#include "base/file_path.h"
#include "base/text_codec.h"

namespace morvane {
namespace {

// One message in both languages, in UTF-8 as the source is written. The macro below fills the
// members by position, so their order has to stay French, then English.
struct TextPair {
    const char* French;
    const char* English;
};

// The included lists expand to the rows of this array through MORVANE_TEXT, which drops the id.
// Text uses the numeric value of a TextId as the index, so these lists must keep the same order as
// the enumerators: a row added or moved in one place alone shifts every text after it. The macro
// is undefined at the end so that the lists can be expanded again with another meaning.
constexpr TextPair kTexts[] = {
#define MORVANE_TEXT(id, french, english) {french, english},
#include "base/texts.inc"
// clang-format off
#include "base/texts_shell.inc"
#include "base/texts_view.inc"
#include "base/texts_exchange.inc"
#include "base/texts_reports.inc"
#include "base/texts_converter.inc"
// clang-format on
#undef MORVANE_TEXT
};

using P = TextProperty;

// One text as written in the table, possibly for many controls at once. The rows hold pointers to
// literals and cost nothing at start-up; ControlTextsByWindow turns them into one entry per
// control.
struct ControlTextRow {
    // The key under which ControlTexts finds the row. The rows of one window need not stand
    // together, since they are gathered by this name.
    const char* Window;
    // An empty string stands for the window itself, as in the rows that give a window its title.
    const char* Controls;  // names separated by blanks; "Name6..Name16" stands for a run
    P Property;
    // Position of the item, from 0, in the rows for ItemHint and ItemText; the Caption and Hint
    // rows above the included lists carry -1, as they concern the control as a whole.
    int Index;
    // Both languages are UTF-8 here and go through Utf8ToAnsi, so a character that Windows-1252
    // lacks would be shown as '?'.
    const char* French;
    const char* English;
};

// One line per text; texts are byte for byte those the program shows (UTF-8 here).
constexpr ControlTextRow kControlTexts[] = {
    // Main window
    {"TForm1", "Label11", P::Caption, -1, "Clé de cryptage/décryptage ---->",
     "Ciphering/Unciphering key ---->"},
    {"TForm1", "Label13", P::Caption, -1, "Nombre enregistr.", "Records count"},
    {"TForm1", "Label14", P::Caption, -1, "Lecture seule", "Read only"},
    {"TForm1", "Label21", P::Caption, -1, "Recherche colonne 1", "Seek column 1"},
    {"TForm1", "Label22", P::Caption, -1, "Recherche base", "Seek database"},
    {"TForm1", "Label23", P::Caption, -1, "Argument de filtrage  ---->", "Filter argument  ---->"},
    {"TForm1", "Label24", P::Caption, -1, "Enreg. en cours", "Current record"},
    {"TForm1", "ToolButton2", P::Hint, -1, "Définit une nouvelle bases de données",
     "Design of a new data base"},
    {"TForm1", "ToolButton1", P::Hint, -1, "Ouvre une des bases de données existantes",
     "Open an existing data base"},
    {"TForm1", "ToolButton3", P::Hint, -1, "Pour detruire une des bases de données existantes",
     "To destroy an existing data base"},
    {"TForm1", "ToolButton20", P::Hint, -1, "Aide", "Help"},
    {"TForm1", "ToolButton9", P::Hint, -1, "Restructuration de la base de données existante",
     "Restructuration of the existing data base"},
    {"TForm1", "BitBtn1", P::Hint, -1, "A propos", "About"},
    {"TForm1", "BitBtn2", P::Hint, -1, "Numéro de skin \n(X = pas de skin)",
     "Skin number\n(X = not skinned)"},
    {"TForm1", "BitBtn6..BitBtn16 BitBtn31..BitBtn41", P::Hint, -1,
     "Trier les enregistrements selon ce champ", "Order records according to this field"},
    {"TForm1", "BitBtn17", P::Hint, -1, "Voir seulement les fiches qui ont une photo",
     "Show only records with a photograph"},
    {"TForm1", "BitBtn18", P::Hint, -1, "Lancer la recherche en colonne 1", "Launch seek in column 1"},
    {"TForm1", "BitBtn19", P::Hint, -1, "Appliquer le filtre", "Activate the filter"},
    {"TForm1", "ToolButton19", P::Hint, -1,
     "Mémorise la largeur actuelle des colonnes de la grille de données",
     "Memorize the current width of the data-grid columns"},
    {"TForm1", "BitBtn21", P::Hint, -1, "Supprimer le filtre", "Remove the filter"},
    {"TForm1", "BitBtn22", P::Hint, -1, "Effacer toutes les zones filtre", "Erase all filter zones"},
    {"TForm1", "BitBtn23", P::Hint, -1, "Voir toutes les fiches", "See all records"},
    {"TForm1", "BitBtn24", P::Hint, -1, "Lancer la recherche dans la base de données",
     "Launch seek in the data base"},
    {"TForm1", "BitBtn25", P::Hint, -1, "Rechercher la prochaine occurence", "Seek next occurrence"},
    {"TForm1", "BitBtn26", P::Hint, -1, "Abandonner la recherche", "Cancel seek"},
    {"TForm1", "BitBtn27", P::Hint, -1, "Abandonner l'opération", "Give-up operation"},
    {"TForm1", "OpenOtherPictures", P::Hint, -1, "Ouvrir les autres images ou fichiers",
     "Open other pictures or files"},
    {"TForm1", "ToolButton5", P::Hint, -1,
     "Importe dans une nouvelle base le contenu d'une des feuilles d'un fichier Excel",
     "Import in a new database the contents of one of the worksheets from a Excel file"},
    {"TForm1", "ToolButton6", P::Hint, -1,
     "Importe dans une nouvelle base le contenu d'un fichier ASCII délimité",
     "Import in a new database the contents of a ASCII delimited file"},
    {"TForm1", "ToolButton7", P::Hint, -1, "Ferme ce programme", "Close this program"},
    {"TForm1", "ToolButton10", P::Hint, -1,
     "Permet de récrire la base en modifiant les types de champ (Texte<->Numérique)",
     "Rewrite the database with modified field-types (Text <-> Numeric)"},
    {"TForm1", "ToolButton11", P::Hint, -1, "Sauvegarde les modifications faites", "Save modifications"},
    {"TForm1", "ToolButton13", P::Hint, -1, "Montre les données telles qu'elles seront imprimées/exportées",
     "Show data as they will be printed/exported"},
    {"TForm1", "ToolButton14", P::Hint, -1,
     "Imprime ou exporte les données filtrées contenues dans la base active",
     "Print or export filtered data from active database"},
    {"TForm1", "ToolButton16", P::Hint, -1,
     "Exporte dans un fichier Excel la totalité des données contenues dans la base active",
     "Export in an Excel file the complete set of records from the active database"},
    {"TForm1", "ToolButton17", P::Hint, -1,
     "Exporte dans un fichier ASCII délimité la totalité des données contenues dans la base active",
     "Export in an ASCII delimited file the complete set of records from the active database"},
    {"TForm1", "ToolButton21", P::Hint, -1,
     "Ajoute à la fin d'une base existante, le contenu d'une des feuilles d'un fichier Excel",
     "Add at the end of an existing database, the contents of an Excel worhsheet"},
    {"TForm1", "ToolButton22", P::Hint, -1, "Ferme la base en cours", "Close current database"},
    {"TForm1", "ToolButton23", P::Hint, -1, "Choix du type de prévisualisation/impression/export",
     "Choose the preview/print/export template"},
    {"TForm1", "ToolButton24", P::Hint, -1,
     "Importe dans une nouvelle base le contenu d'un fichier dBase (.dbf)",
     "Import in a new database the contents of a dBase file (.dbf)"},
    {"TForm1", "DBEdit11", P::Hint, -1, "Fichier image (Bmp ou Jpg)", "Image file (Bmp or Jpg)"},
    {"TForm1", "DBNavigator1", P::Hint, -1, "Navigation parmi les enregistrements de la base active",
     "Navigation among records of the active database"},
    {"TForm1", "Edit1", P::Hint, -1, "Taper le mot à rechercher en début de colonne 1",
     "Type-in the word to seek at beginning of column 1"},
    {"TForm1", "Edit2", P::Hint, -1, "Nombre d'enregistrements trouvés", "Quantity of records found"},
    {"TForm1", "Edit3..Edit13 Edit16..Edit20 Edit23..Edit28", P::Hint, -1, "Filtre à utiliser pour ce champ",
     "Filter to use for this field"},
    {"TForm1", "Edit14", P::Hint, -1, "Saisir la clé de cryptage (6 digits alphanumériques)",
     "Type-in the cyphering key (6 alphanumeric digits)"},
    {"TForm1", "Edit15", P::Hint, -1, "Taper le mot à rechercher dans la base de données",
     "Type-in the word to seek in the database"},
    {"TForm1", "Edit22", P::Hint, -1, "Enregistrement en cours", "Current record"},
    {"TForm1", "RadioGroup1", P::Caption, -1, "Filtre ", "Filter "},
    {"TForm1", "RadioGroup1", P::Hint, -1,
     "Standard = Utilise les 16 zones de filtre.\nArgument = Utilise la zone \"Argument de filtrage\".",
     "Standard = Use the 16 filter boxes.\nArgument = Use the \"Filter argument\" box."},
    {"TForm1", "Image1", P::Hint, -1, "Double cliquez pour agrandir l'image 1",
     "Double click to enlarge picture 1"},
    {"TForm1", "", P::Caption, -1, "  Morvane  V3.4 H", "  Morvane  V3.4 H"},
    {"TForm1", "DBGrid1", P::Hint, -1, "Double cliquez pour agrandir cette grille",
     "Double click to extend this grid"},
    {"TForm1", "DBNavigator1", P::ItemHint, 0, "Premier enregistrement", "First record"},
    {"TForm1", "DBNavigator1", P::ItemHint, 1, "Enregistrement précédent", "Previous record"},
    {"TForm1", "DBNavigator1", P::ItemHint, 2, "Enregistrement suivant", "Next record"},
    {"TForm1", "DBNavigator1", P::ItemHint, 3, "Dernier enregistrement", "Last record"},
    {"TForm1", "DBNavigator1", P::ItemHint, 4, "Insérer enregistrement", "Insert record"},
    {"TForm1", "DBNavigator1", P::ItemHint, 5, "Supprimer l'enregistrement", "Suppress record"},
    {"TForm1", "DBNavigator1", P::ItemHint, 6, "Modifier l'enregistrement", "Modify record"},
    {"TForm1", "DBNavigator1", P::ItemHint, 7, "Valider modifications", "Validate record"},
    {"TForm1", "DBNavigator1", P::ItemHint, 8, "Annuler les modifications", "Cancel modifications"},
    {"TForm1", "DBNavigator1", P::ItemHint, 9, "Rafraîchir les données", "Refresh data"},
    // New-database window
    {"TForm2", "", P::Caption, -1, "Création d'une nouvelle base de données", "Create a new database"},
    {"TForm2", "Label1", P::Caption, -1, "Champ 1", "Field 1"},
    {"TForm2", "Label2", P::Caption, -1, "Champ 2", "Field 2"},
    {"TForm2", "Label3", P::Caption, -1, "Champ 3", "Field 3"},
    {"TForm2", "Label4", P::Caption, -1, "Champ 4", "Field 4"},
    {"TForm2", "Label5", P::Caption, -1, "Champ 5", "Field 5"},
    {"TForm2", "Label6", P::Caption, -1, "Champ 6", "Field 6"},
    {"TForm2", "Label7", P::Caption, -1, "Champ 7", "Field 7"},
    {"TForm2", "Label8", P::Caption, -1, "Champ 8", "Field 8"},
    {"TForm2", "Label9", P::Caption, -1, "Champ 9", "Field 9"},
    {"TForm2", "Label10", P::Caption, -1, "Champ 10", "Field 10"},
    {"TForm2", "Label11", P::Caption, -1, "Champ 11", "Field 11"},
    {"TForm2", "Label18", P::Caption, -1, "Champ 12", "Field 12"},
    {"TForm2", "Label19", P::Caption, -1, "Champ 13", "Field 13"},
    {"TForm2", "Label20", P::Caption, -1, "Champ 14", "Field 14"},
    {"TForm2", "Label21", P::Caption, -1, "Champ 15", "Field 15"},
    {"TForm2", "Label22", P::Caption, -1, "Champ 16", "Field 16"},
    {"TForm2", "Label23", P::Caption, -1, "Champ 17", "Field 17"},
    {"TForm2", "Label24", P::Caption, -1, "Champ 18", "Field 18"},
    {"TForm2", "Label25", P::Caption, -1, "Champ 19", "Field 19"},
    {"TForm2", "Label26", P::Caption, -1, "Champ 20", "Field 20"},
    {"TForm2", "Label27", P::Caption, -1, "Champ 21", "Field 21"},
    {"TForm2", "Label28", P::Caption, -1, "Champ 22", "Field 22"},
    {"TForm2", "BitBtn1", P::Caption, -1, "Créer la base", "Create database"},
    {"TForm2", "BitBtn1", P::Hint, -1, "Crée la nouvelle base, selon les données ci-dessus",
     "Create database, according to above data"},
    {"TForm2", "BitBtn2", P::Caption, -1, "Fermer", "Close"},
    {"TForm2", "BitBtn2", P::Hint, -1, "Ferme cette fenétre", "Close this window"},
    {"TForm2", "BitBtn3", P::Caption, -1, "Effacer", "Erase"},
    {"TForm2", "BitBtn3", P::Hint, -1, "Efface les champs de cette page", "Erase all fields in this page"},
    {"TForm2", "Edit1..Edit11 Edit26..Edit36", P::Hint, -1,
     "Entrez le libellé de ce champ (15 caractères maximum)",
     "Type-in the label for this field (15 characters maximum)"},
    {"TForm2", "Edit13..Edit24", P::Hint, -1,
     "Détermine seulement la largeur d'affichage. 20 = colonne étroite, 500 = colonne large.",
     "Column width only. 20 = narrow column, 500 = wide column."},
    {"TForm2", "Edit25", P::Hint, -1, "Entrez un nom pour cette nouvelle base de données",
     "Type-in a name for this new database"},
    {"TForm2", "Label13", P::Caption, -1, "Libellé", "Label"},
    {"TForm2", "Label14", P::Caption, -1, "Largeur colonne", "Column width"},
    {"TForm2", "Label15", P::Caption, -1, "Nom de cette nouvelle base", "Name of this new database"},
    {"TForm2", "Label16", P::Caption, -1, "Texte", "Text"},
    {"TForm2", "Label17", P::Caption, -1, "Type de champ", "Field type"},
    {"TForm2", "Label29", P::Caption, -1, "Texte (Mémo)", "Text (Memo)"},
    {"TForm2", "RadioGroup2..RadioGroup11 RadioGroup13..RadioGroup22", P::Hint, -1,
     "Le choix du type de champ influe sur le cadrage (à droite ou à gauche) et sur l'action du filtre",
     "The choice for the field type modify the justification (right or left) and the filter action"},
    {"TForm2", "RadioGroup2..RadioGroup11 RadioGroup13..RadioGroup22", P::ItemText, 0, "Texte", "Text"},
    {"TForm2", "RadioGroup2..RadioGroup11 RadioGroup13..RadioGroup22", P::ItemText, 1, "Nombre", "Number"},
    // Restructuring window
    {"TForm3", "", P::Caption, -1, "Restructuration d'une base de données", "Restructuration of a database"},
    {"TForm3", "Label1", P::Caption, -1, "Champ 1", "Field 1"},
    {"TForm3", "Label2", P::Caption, -1, "Champ 2", "Field 2"},
    {"TForm3", "Label3", P::Caption, -1, "Champ 3", "Field 3"},
    {"TForm3", "Label4", P::Caption, -1, "Champ 4", "Field 4"},
    {"TForm3", "Label5", P::Caption, -1, "Champ 5", "Field 5"},
    {"TForm3", "Label6", P::Caption, -1, "Champ 6", "Field 6"},
    {"TForm3", "Label7", P::Caption, -1, "Champ 7", "Field 7"},
    {"TForm3", "Label8", P::Caption, -1, "Champ 8", "Field 8"},
    {"TForm3", "Label9", P::Caption, -1, "Champ 9", "Field 9"},
    {"TForm3", "Label10", P::Caption, -1, "Champ 10", "Field 10"},
    {"TForm3", "Label11", P::Caption, -1, "Champ 11", "Field 11"},
    {"TForm3", "Label28", P::Caption, -1, "Champ 12", "Field 12"},
    {"TForm3", "Label29", P::Caption, -1, "Champ 13", "Field 13"},
    {"TForm3", "Label30", P::Caption, -1, "Champ 14", "Field 14"},
    {"TForm3", "Label31", P::Caption, -1, "Champ 15", "Field 15"},
    {"TForm3", "Label32", P::Caption, -1, "Champ 16", "Field 16"},
    {"TForm3", "Label40", P::Caption, -1, "Champ 17", "Field 17"},
    {"TForm3", "Label41", P::Caption, -1, "Champ 18", "Field 18"},
    {"TForm3", "Label42", P::Caption, -1, "Champ 19", "Field 19"},
    {"TForm3", "Label43", P::Caption, -1, "Champ 20", "Field 20"},
    {"TForm3", "Label44", P::Caption, -1, "Champ 21", "Field 21"},
    {"TForm3", "Label45", P::Caption, -1, "Champ 22", "Field 22"},
    {"TForm3", "Edit1..Edit11 Edit14..Edit24", P::Hint, -1,
     "Entrez le libellé de ce champ (15 caractères maximum)",
     "Type-in the label for this field (15 characters maximum)"},
    {"TForm3", "Label13", P::Caption, -1, "Libellé", "Label"},
    {"TForm3", "Label14", P::Caption, -1, "AUCUNE BASE SELECTIONNEE", "NO DATABASE SELECTED"},
    {"TForm3", "CheckBox1", P::Caption, -1, "Protéger la base   (Lecture seule)",
     "Protect database   (Read only)"},
    {"TForm3", "CheckBox1", P::Hint, -1, "Cocher cette case pour base en lecture seule ",
     "Check here for a read-only database"},
    {"TForm3", "CheckBox2", P::Caption, -1, "Crypter la base à la prochaine sauvegarde",
     "Cipher database at next saving"},
    {"TForm3", "CheckBox2", P::Hint, -1, "Cocher cette case pour base cryptée",
     "Check here for a ciphered database "},
    {"TForm3", "BitBtn1", P::Caption, -1, "Valider", "Validate"},
    {"TForm3", "BitBtn1", P::Hint, -1, "Appliquer les modifications ci-dessus", "Apply above modifications"},
    {"TForm3", "BitBtn2", P::Caption, -1, "Annuler", "Cancel"},
    {"TForm3", "BitBtn2", P::Hint, -1, "Fermer cette fenétre", "Close this window"},
    // Field type window
    {"TForm6", "", P::Caption, -1, "Modification des types de champ", "Modify fields types"},
    {"TForm6", "BitBtn1", P::Caption, -1, "Valider", "Validate"},
    {"TForm6", "BitBtn1", P::Hint, -1, "Récrire la base de données avec les nouveaux types de champ",
     "Rewrite the database with new field types"},
    {"TForm6", "BitBtn2", P::Caption, -1, "Annuler", "Cancel"},
    {"TForm6", "BitBtn2", P::Hint, -1, "Annuler la modification en cours", "Cancel this modification"},
    {"TForm6", "RadioGroup2..RadioGroup21", P::Hint, -1,
     "Le choix du type de champ influe sur le cadrage (à droite ou à gauche) et sur l'action du filtre",
     "The choice of field-type modify the justification (right or left) and the behavior of the filter"},
    {"TForm6", "RadioGroup2..RadioGroup21", P::ItemText, 0, "Texte", "Text"},
    {"TForm6", "RadioGroup2..RadioGroup21", P::ItemText, 1, "Nombre", "Number"},
// Windows of the subsystems, each in a file of its own.
// clang-format off
#include "base/control_texts_shell.inc"
#include "base/control_texts_view.inc"
#include "base/control_texts_exchange.inc"
#include "base/control_texts_reports.inc"
#include "base/control_texts_converter.inc"
    // clang-format on
};

// The converted form of a TextPair. It owns its strings, which lets Text return a reference
// instead of a copy.
struct AnsiPair {
    std::string French;
    std::string English;
};

// The message table in Windows-1252, with the same positions as kTexts. The references that Text
// gives out point into this vector, so it must not change once it is built.
const std::vector<AnsiPair>& AnsiTexts() {
    // A local static is built on the first call, and the language guarantees that this happens
    // once even when several threads arrive together.
    static const std::vector<AnsiPair> texts = [] {
        std::vector<AnsiPair> out;
        // One element is added per row, in order and without skipping any, because the position is
        // what ties a text to its TextId.
        for (const TextPair& t : kTexts) out.push_back({Utf8ToAnsi(t.French), Utf8ToAnsi(t.English)});
        return out;
    }();
    return texts;
}

// "Edit3..Edit13" -> Edit3, Edit4, ..., Edit13.
void ExpandNames(const std::string& names, std::vector<std::string>& out) {
    // The stream splits at white space, so several names or ranges can share one string, and extra
    // blanks between them do no harm.
    std::istringstream words(names);
    std::string word;
    while (words >> word) {
        // A word without two dots is a plain name and is taken as it stands, digits or not.
        const auto dots = word.find("..");
        if (dots == std::string::npos) {
            out.push_back(word);
            continue;
        }
        // "BitBtn31..BitBtn41" splits into first = "BitBtn31" and last = "BitBtn41". The digits
        // start at 6, so the prefix is "BitBtn" and the numbers run from 31 to 41, which makes
        // eleven names.
        const std::string first = word.substr(0, dots);
        const std::string last = word.substr(dots + 2);
        // The prefix ends at the first digit, so a range cannot be used for names that have a
        // digit before their running number.
        const auto digits = first.find_first_of("0123456789");
        // Both ends must share the prefix. "Edit3..Label5" is a mistake in the table and throws,
        // and so does a last name shorter than the prefix, since the comparison then finds it
        // unequal.
        if (digits == std::string::npos || last.compare(0, digits, first, 0, digits) != 0)
            throw std::logic_error("bad name range in the text table: " + word);
        const std::string prefix = first.substr(0, digits);
        // stoi drops leading zeros and to_string does not put them back, so "Edit03" in a range
        // would give "Edit3". It throws when no number follows the prefix.
        const int from = std::stoi(first.substr(digits));
        const int to = std::stoi(last.substr(digits));
        // Both ends are included: "Edit3..Edit13" gives 13 - 3 + 1 = 11 names. An end below the
        // start gives none.
        for (int n = from; n <= to; ++n) out.push_back(prefix + std::to_string(n));
    }
    // The stream yields no word for an empty string, so the empty name is added by hand. Without
    // it the row would produce no entry, and the window would lose its title.
    if (names.empty()) out.emplace_back();
}

// The control texts grouped by window, in Windows-1252. The transparent comparison std::less<>
// lets ControlTexts search with a string_view without building a string first.
const std::map<std::string, std::vector<ControlText>, std::less<>>& ControlTextsByWindow() {
    // Built on the first call and kept. When a bad range makes ExpandNames throw, the static
    // counts as not yet built, so the exception reaches the caller and the next call tries again.
    static const auto byWindow = [] {
        std::map<std::string, std::vector<ControlText>, std::less<>> out;
        for (const ControlTextRow& row : kControlTexts) {
            // ExpandNames appends to its output, so each row needs a fresh list; a shared one
            // would give a row's text to the controls of the rows before it.
            std::vector<std::string> names;
            ExpandNames(row.Controls, names);
            // Converted once per row, ahead of the loop, and then copied into each entry. The sort
            // button row "BitBtn6..BitBtn16 BitBtn31..BitBtn41" makes 11 + 11 = 22 entries from
            // one conversion.
            const std::string french = Utf8ToAnsi(row.French);
            const std::string english = Utf8ToAnsi(row.English);
            for (const std::string& name : names)
                out[row.Window].push_back({row.Window, name, row.Property, row.Index, french, english});
        }
        // Within a window the entries keep the order of the table, and nothing merges two rows for
        // the same control and property; both stay in the list.
        return out;
    }();
    return byWindow;
}

}  // namespace

// Gives the text of id by reference, valid for the rest of the run. Any flag other than 'F'
// selects English. The fill functions need a copy of it, as the stored text is shared.
const std::string& Text(TextId id, char languageFlag) {
    // at() checks the index, so an id beyond the end of the table throws std::out_of_range instead
    // of reading past it.
    const AnsiPair& pair = AnsiTexts().at(static_cast<std::size_t>(id));
    return languageFlag == 'F' ? pair.French : pair.English;
}

namespace {

// Fills the first "%s" (or "%d", with counts) at or after from; the search
// goes on after the value, so that a place inside a value is never filled.
// npos when there was none.
std::size_t FillFrom(std::string& text, std::size_t from, std::string_view value, bool counts = false) {
    // npos is the largest value of its type, so min picks the place that exists when one of the
    // two is missing, the earlier one when both are there, and npos when neither is.
    const std::size_t at =
        counts ? std::min(text.find("%s", from), text.find("%d", from)) : text.find("%s", from);
    if (at == std::string::npos) return at;
    // Both "%s" and "%d" are two characters long, so the same count serves for either. An empty
    // value simply removes the place.
    text.replace(at, 2, value);
    // For "Copy %s to %s" and the value "%s.xml", the place is at 5 and the result is 5 + 6 = 11,
    // past the inserted "%s". The next search therefore finds the second place of the original
    // text.
    return at + value.size();
}

}  // namespace

// Fills the first "%s" and leaves any later one as it is. A "%d" is not looked for here, unlike in
// the list form below. The text comes by value, so the caller's own string stays unchanged.
std::string FillIn(std::string text, std::string_view value) {
    // The result can be ignored: a text without a place comes back as it was, and the value is
    // dropped.
    FillFrom(text, 0, value);
    return text;
}

// Fills the places from left to right, one value for each, with "%s" and "%d" treated alike.
// Numbers must arrive already written as text, for nothing is formatted here.
std::string FillIn(std::string text, std::initializer_list<std::string_view> values) {
    // Carries the end of the last value to the next search. "%d of %s" with "3" and "x" fills at 0
    // and goes on from 1, then fills at 5, which gives "3 of x".
    std::size_t from = 0;
    // The loop stops at the first value that finds no place, so surplus values are dropped; with
    // too few values, the remaining places stay in the text.
    for (std::string_view value : values)
        if ((from = FillFrom(text, from, value, true)) == std::string::npos) break;
    return text;
}

// Puts the same value into each "%s" of the text.
std::string FillInAll(std::string text, std::string_view value) {
    // FillFrom returns where to go on, or npos to end the loop. Each pass uses up one place of the
    // original text and skips what it put in, so the loop ends even when the value itself contains
    // "%s".
    for (std::size_t at = 0; at != std::string::npos;) at = FillFrom(text, at, value);
    return text;
}

// Looks up a message and fills its first two "%s" in order. An empty second value still counts as
// a value: it removes the second place rather than leaving "%s" to be shown.
std::string TextWith(TextId id, char languageFlag, std::string_view value, std::string_view second) {
    // Has to be a copy: Text returns a reference into the shared table, and filling that in place
    // would spoil the message for later calls.
    std::string text = Text(id, languageFlag);
    // The second value is searched for after the first, so a "%s" within the first value is left
    // alone. Without a first place there can be no second, and the text is returned unfilled.
    if (const std::size_t after = FillFrom(text, 0, value); after != std::string::npos)
        FillFrom(text, after, second);
    return text;
}

// Takes a UTF-8 path and a Windows-1252 text, and fills the first "%s". Putting the path in
// unconverted would mix two encodings, and an accented letter would show as two characters.
std::string FillInPath(std::string text, std::string_view path) {
    // Characters outside Windows-1252 become '?', so the path in the result is for reading and may
    // no longer name the file.
    return FillIn(std::move(text), PathToAnsi(path));
}

// The path is converted from UTF-8, but the tag is added byte for byte and so must be Windows-1252
// already. "a.xml" with tag "12" gives the heading, a blank line, " a.xml", a blank line and
// "Error 12".
std::string CannotOpenMessage(std::string_view path, std::string_view tag) {
    return "Cannot open file :\n\n " + PathToAnsi(path) + "\n\nError " + std::string(tag);
}

// Here the path follows the words on the same line; the other three messages set it on a line of
// its own. The tag again goes in unconverted.
std::string SeekFailureMessage(std::string_view path, std::string_view tag) {
    return "Seek failure on " + PathToAnsi(path) + "\n\nError " + std::string(tag);
}

// Has the layout of CannotOpenMessage, and the same rule for its arguments: a UTF-8 path and a tag
// in Windows-1252.
std::string ReadErrorMessage(std::string_view path, std::string_view tag) {
    return "Read error on file :\n\n " + PathToAnsi(path) + "\n\nError " + std::string(tag);
}

// The counterpart of ReadErrorMessage for writing. Nothing is looked up in the tables, so it can
// be built without a language flag.
std::string WriteErrorMessage(std::string_view path, std::string_view tag) {
    return "Write error on file :\n\n " + PathToAnsi(path) + "\n\nError " + std::string(tag);
}

// The texts of one window, one entry per control and property, in table order. The name must match
// exactly, case included. The reference stays valid for the rest of the run.
const std::vector<ControlText>& ControlTexts(std::string_view window) {
    // Returned for a window that has no texts. It is static because the function returns a
    // reference, which would dangle if it were bound to a temporary vector.
    static const std::vector<ControlText> none;
    const auto& byWindow = ControlTextsByWindow();
    // find is used instead of operator[], which would need a map that can change and would add an
    // empty entry for each unknown name.
    const auto it = byWindow.find(window);
    return it == byWindow.end() ? none : it->second;
}

}  // namespace morvane
