#pragma once
// The new-database window: a name, a label and a type for each field, and the
// button that makes the two files of an empty database.
#include <array>

#include "definition/definition_window_qt.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvane {

class RadioGroup;

class NewDatabaseWindow : public DefinitionWindow {
    Q_OBJECT
public:
    static constexpr int kWidthBoxes = 12;  // F01..F11, then F23

    explicit NewDatabaseWindow(const MainWindowContext& main);

    void PrepareForShow() override;
    void CreateDatabase();  // create
    void CloseWindow();     // close
    void EraseEntries();    // erase

    void ApplyLanguage(char languageFlag);

    // Field k = 0 (F01) .. 21 (F22).
    QLineEdit* LabelBox(int k) const { return labelBoxes_.at(static_cast<std::size_t>(k)); }
    // Null for F01 and F22, which are always text.
    RadioGroup* TypeChoice(int k) const { return typeChoices_.at(static_cast<std::size_t>(k)); }
    QLineEdit* WidthBox(int entry) const { return widthBoxes_.at(static_cast<std::size_t>(entry)); }

    QLineEdit* nameBox{};  // name of the new database
    QLabel *labelHeading{}, *widthHeading{}, *nameLabel{}, *textTypeLabel{}, *typeHeading{}, *memoTypeLabel{};
    QPushButton *createButton{}, *closeButton{}, *eraseButton{};

private:
    void BuildRows(QGridLayout* grid);

    std::array<QLabel*, kUserFieldCount> captions_{};
    std::array<QLineEdit*, kUserFieldCount> labelBoxes_{};
    std::array<RadioGroup*, kUserFieldCount> typeChoices_{};
    std::array<QLineEdit*, kWidthBoxes> widthBoxes_{};
};

}  // namespace morvane
