#pragma once
// The output choice window: seven printed layouts and three exports, and the
// button that opens the letter editor. Shown and hidden, never rebuilt, so
// that the choice survives.
#include <QWidget>

class QToolButton;

namespace morvane {

class RadioGroup;

class TForm13 : public QWidget {
    Q_OBJECT
public:
    explicit TForm13(QWidget* parent = nullptr);

    void ApplyLanguage(char languageFlag);
    int OutputChoice() const;
    void SetOutputChoice(int choice);

    RadioGroup* RadioGroup24{};
    QToolButton* BitBtn_Type_letter{};

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // The user picked an entry.
    void OutputChoiceChanged(int choice);
    // BitBtn_Type_letterClick.
    void LetterButtonClicked();

private:
    void PlaceLetterButton();
};

}  // namespace morvane
