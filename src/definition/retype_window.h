#pragma once
// The retype window: text or number for the fields F02..F21 of the database
// that was open, written to its parameter file and a rebuilt data file.
#include <array>
#include <string>

#include "definition/definition_window_qt.h"
#include "definition/restructure.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace morvane {

class RadioGroup;

class RetypeWindow : public DefinitionWindow {
    Q_OBJECT
public:
    explicit RetypeWindow(const MainWindowContext& main);

    void PrepareForShow() override;
    void TypeChosen();
    void Validate();  // validate
    void Cancel();    // cancel

    void ApplyLanguage(char languageFlag);

    // Field k = 0 (F01) .. 21 (F22).
    QLineEdit* LabelBox(int k) const { return labelBoxes_.at(static_cast<std::size_t>(k)); }
    // Null for F01 and F22, whose types cannot change.
    RadioGroup* TypeChoice(int k) const { return typeChoices_.at(static_cast<std::size_t>(k)); }

    // The parameter file of the database being retyped; empty when none was taken.
    const std::string& RetypePath() const { return retypePath_; }

    QLabel *databaseLabel{}, *firstFieldTypeLabel{}, *memoFieldTypeLabel{};
    QPushButton *validateButton{}, *cancelButton{};

private:
    void ShowFixedTypes();

    std::array<QLineEdit*, kUserFieldCount> labelBoxes_{};
    std::array<RadioGroup*, kUserFieldCount> typeChoices_{};
    std::string retypePath_;
    bool definitionRead_ = false;
    definition::Definition definition_;
};

}  // namespace morvane
