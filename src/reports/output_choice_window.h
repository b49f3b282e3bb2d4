#pragma once
// The output choice window: seven printed layouts and three exports, and the
// button that opens the letter editor. Shown and hidden, never rebuilt, so
// that the choice survives.
#include <QWidget>

class QToolButton;

namespace morvane {

class RadioGroup;

class OutputChoiceWindow : public QWidget {
    Q_OBJECT
public:
    explicit OutputChoiceWindow(QWidget* parent = nullptr);

    void ApplyLanguage(char languageFlag);
    int OutputChoice() const;
    void SetOutputChoice(int choice);

    RadioGroup* outputChoiceGroup{};
    QToolButton* letterButton{};

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // The user picked an entry.
    void OutputChoiceChanged(int choice);
    // ShowLetterEditor.
    void LetterButtonClicked();

private:
    void PlaceLetterButton();
};

}  // namespace morvane
