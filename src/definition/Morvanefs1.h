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

class TForm2 : public DefinitionWindow {
    Q_OBJECT
public:
    static constexpr int kWidthBoxes = 12;  // F01..F11, then F23

    explicit TForm2(const MainWindowContext& main);

    void FormShow() override;
    void BitBtn1Click();  // create
    void BitBtn2Click();  // close
    void BitBtn3Click();  // erase

    void ApplyLanguage(char languageFlag);

    // Field k = 0 (F01) .. 21 (F22).
    QLineEdit* LabelBox(int k) const { return labelBoxes_.at(static_cast<std::size_t>(k)); }
    // Null for F01 and F22, which are always text.
    RadioGroup* TypeChoice(int k) const { return typeChoices_.at(static_cast<std::size_t>(k)); }
    QLineEdit* WidthBox(int entry) const { return widthBoxes_.at(static_cast<std::size_t>(entry)); }

    QLineEdit* Edit25{};  // name of the new database
    QLabel *Label13{}, *Label14{}, *Label15{}, *Label16{}, *Label17{}, *Label29{};
    QPushButton *BitBtn1{}, *BitBtn2{}, *BitBtn3{};

private:
    void BuildRows(QGridLayout* grid);

    std::array<QLabel*, kUserFieldCount> captions_{};
    std::array<QLineEdit*, kUserFieldCount> labelBoxes_{};
    std::array<RadioGroup*, kUserFieldCount> typeChoices_{};
    std::array<QLineEdit*, kWidthBoxes> widthBoxes_{};
};

}  // namespace morvane
