#pragma once
// The restructure window: the labels of the database that was open, its
// read-only and cipher marks; the field types are shown, not changed.
#include <array>
#include <functional>
#include <string>

#include "definition/definition_window_qt.h"
#include "definition/restructure.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvane {

class RestructureWindow : public DefinitionWindow {
    Q_OBJECT
public:
    // clearMainWindow leaves the main window with no database, before the
    // parameter file is written.
    RestructureWindow(const MainWindowContext& main, std::function<void()> clearMainWindow);

    void PrepareForShow() override;
    void Validate();  // validate
    void Cancel();    // cancel
    void LabelsEdited();
    void ReadOnlyBoxReleased();
    void CipherBoxReleased();

    void ApplyLanguage(char languageFlag);

    // Field k = 0 (F01) .. 21 (F22).
    QLineEdit* LabelBox(int k) const { return labelBoxes_.at(static_cast<std::size_t>(k)); }
    QLabel* TypeMarker(int k) const { return typeMarkers_.at(static_cast<std::size_t>(k)); }

    // The parameter file being restructured; empty when no database was taken.
    const std::string& RestructurePath() const { return restructurePath_; }
    bool CipherBoxClicked() const { return cipherBoxClicked_; }

    QLabel *labelHeading{}, *databaseLabel{}, *typeHeading{};
    QCheckBox *readOnlyBox{}, *cipherBox{};
    QPushButton *validateButton{}, *cancelButton{};

private:
    void BuildRows(QGridLayout* grid);
    void ShowTypeMarkers();

    std::function<void()> clearMainWindow_;
    std::array<QLabel*, kUserFieldCount> captions_{};
    std::array<QLineEdit*, kUserFieldCount> labelBoxes_{};
    std::array<QLabel*, kUserFieldCount> typeMarkers_{};
    std::string restructurePath_;
    bool cipherBoxClicked_ = false;
    // What the showing read, so that a language switch can name the types again.
    bool definitionRead_ = false;
    definition::Definition definition_;
};

}  // namespace morvane
