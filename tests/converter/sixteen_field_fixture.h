#pragma once
// Databases of the older 16-field format, made the way that format has them:
// a parameter file with the identifier "Morvane V2.3" whose blocks 0..16 are
// used, and a data file declaring F01..F17 (F01..F12 of 100 characters,
// F13..F17 of 900) written by the record engine, pictures in F17.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dataset/dataset.h"
#include "storage/parameter_file.h"
#include "support/test_files.h"

namespace morvane::converter::test_support {

using OldRow = std::array<std::string, 17>;

struct OldDatabase {
    std::array<std::string, 17> labels = {"Nom", "Pr\xE9nom", "Ville", "", "", "", "",      "",     "",
                                          "",    "",          "",      "", "", "", "Notes", "PHOTO"};
    std::vector<OldRow> rows;
    char readOnlyMark = ' ';
    char cipherMark = ' ';
    char savePendingMark = ' ';
    // The older program wrote only the blocks it used.
    bool shortParameterFile = false;
};

inline OldRow Row(std::vector<std::pair<int, std::string>> values) {
    OldRow row;
    for (auto& [k, v] : values) row[static_cast<std::size_t>(k)] = std::move(v);
    return row;
}

// base.par and base.xml.
inline void WriteOldDatabase(const std::string& base, const OldDatabase& db) {
    std::string par = test::ReadBytes(test::DataDir() + "/Morvane_par.ref");
    par.replace(0, 12, "Morvane V2.3");
    par[13] = db.readOnlyMark;
    par[14] = db.cipherMark;
    par[15] = db.savePendingMark;
    for (int k = 0; k < 17; ++k) {
        std::string label = db.labels[static_cast<std::size_t>(k)].substr(0, 15);
        if (label.size() < 15) label += '\0';
        label.resize(15, ' ');
        par.replace(static_cast<std::size_t>(storage::LabelOffset(k)), 15, label);
    }
    // Whatever an old file held past block 16 must not survive the conversion.
    for (std::size_t at = static_cast<std::size_t>(storage::FieldBlockOffset(17)); at < par.size(); ++at)
        par[at] = 'Z';
    if (db.shortParameterFile) par.resize(static_cast<std::size_t>(storage::FieldBlockOffset(17)));
    test::WriteBytes(base + ".par", par);

    std::vector<dataset::FieldDef> fields;
    for (int k = 0; k < 17; ++k)
        fields.push_back({storage::FieldName(k), dataset::FieldKind::Text, k < 12 ? 100 : 900});
    dataset::Dataset data;
    data.CreateDataset(fields);
    for (const OldRow& row : db.rows) {
        data.Append();
        for (int k = 0; k < 17; ++k) data.SetFieldText(k, row[static_cast<std::size_t>(k)]);
        data.Post();
    }
    data.SaveToFile(base + ".xml");
}

// Some rows that exercise what the conversion must carry over untouched.
inline std::vector<OldRow> SampleRows() {
    return {
        Row({{0, "Dupont"}, {1, "Ren\xE9"}, {2, "Lyon"}, {16, "photos/dupont.jpg"}}),
        // Looks like the picture attribute, but is a value.
        Row({{0, "Martin"},
             {1, "F17=\"x\" F17='y'"},
             {15, " F17=\"z\"\r\nline <2> & 'three'"},
             {16, "a.jpg|b.jpg||||||||"}}),
        Row({{0, "Sans photo"}, {5, "\\back\\slash"}}),
        Row({{0, "\xC9lo\xEFse"}, {12, std::string(900, 'w')}, {16, "F17=.bmp"}}),
    };
}

}  // namespace morvane::converter::test_support
