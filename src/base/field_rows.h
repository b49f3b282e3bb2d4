#pragma once
// The controls of each field row of the main window, by designer name. One
// table drives building the rows and every per-field handler.
#include <array>
#include <string>

namespace morvane {

struct FieldRowNames {
    const char* Field;       // "F01"
    const char* Label;       // nullptr for F23
    const char* Editor;      // DBMemo1 for F22, pictureValueEditor (hidden) for F23
    const char* SortButton;  // nullptr for F23
    const char* PickList;    // nullptr for F22 and F23
    const char* FilterBox;   // nullptr for F23
    int GridColumn;
};

inline constexpr int kUserFieldCount = 22;
inline constexpr int kFieldCount = 23;

// Name of field k = 0..22 in the data file and the dataset: "F01".."F23".
inline std::string FieldName(int k) {
    return {'F', static_cast<char>('0' + (k + 1) / 10), static_cast<char>('0' + (k + 1) % 10)};
}

inline constexpr std::array<FieldRowNames, kFieldCount> kFieldRows = {{
    {"F01", "Label1", "DBEdit1", "BitBtn6", "ComboBox1", "Edit3", 0},
    {"F02", "Label2", "DBEdit2", "BitBtn7", "ComboBox2", "Edit4", 1},
    {"F03", "Label3", "DBEdit3", "BitBtn8", "ComboBox3", "Edit5", 2},
    {"F04", "Label12", "DBEdit12", "BitBtn9", "ComboBox4", "Edit6", 3},
    {"F05", "Label4", "DBEdit4", "BitBtn10", "ComboBox5", "Edit7", 4},
    {"F06", "Label5", "DBEdit5", "BitBtn11", "ComboBox6", "Edit8", 5},
    {"F07", "Label8", "DBEdit8", "BitBtn12", "ComboBox7", "Edit9", 6},
    {"F08", "Label6", "DBEdit6", "BitBtn13", "ComboBox8", "Edit10", 7},
    {"F09", "Label7", "DBEdit7", "BitBtn14", "ComboBox9", "Edit11", 8},
    {"F10", "Label9", "DBEdit9", "BitBtn15", "ComboBox10", "Edit12", 9},
    {"F11", "Label10", "DBEdit10", "BitBtn16", "ComboBox11", "Edit13", 10},
    {"F12", "Label16", "DBEdit13", "BitBtn31", "ComboBox12", "Edit16", 11},
    {"F13", "Label17", "DBEdit14", "BitBtn32", "ComboBox13", "Edit17", 12},
    {"F14", "Label18", "DBEdit15", "BitBtn33", "ComboBox14", "Edit18", 13},
    {"F15", "Label19", "DBEdit16", "BitBtn34", "ComboBox15", "Edit19", 14},
    {"F16", "Label20", "DBEdit17", "BitBtn35", "ComboBox16", "Edit20", 15},
    {"F17", "Label25", "DBEdit18", "BitBtn36", "ComboBox17", "Edit23", 16},
    {"F18", "Label26", "DBEdit19", "BitBtn37", "ComboBox18", "Edit24", 17},
    {"F19", "Label27", "DBEdit20", "BitBtn38", "ComboBox19", "Edit25", 18},
    {"F20", "Label28", "DBEdit21", "BitBtn39", "ComboBox20", "Edit26", 19},
    {"F21", "Label29", "DBEdit22", "BitBtn40", "ComboBox21", "Edit27", 20},
    {"F22", "Label30", "DBMemo1", "BitBtn41", nullptr, "Edit28", 21},
    {"F23", nullptr, "DBEdit11", nullptr, nullptr, nullptr, 22},
}};

}  // namespace morvane
