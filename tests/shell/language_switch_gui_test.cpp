// The language switch over every window of the program at once: two switches
// give every text back, and one switch from English shows each French text on
// its control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <map>
#include <set>

#include "base/texts.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "storage/session_controller.h"
#include "support/main_window_fixture.h"

namespace morvane::test {
namespace {

enum class P { Caption, Hint, ItemText, ItemHint, Heading };

struct FrenchText {
    const char* window;
    const char* control;
    P property;
    int index;
    const char* french;  // UTF-8
};

constexpr FrenchText kFrench[] = {
#include "shell/french_texts.inc"
};

// The windows the switch reaches, by designer class (or object name for the
// windows that have none). Each lives as long as the main window, shown or
// not, and takes the texts of every switch. Windows whose texts are the same
// in both languages are walked too, to show that a switch leaves them alone.
struct WalkedWindow {
    const char* name;
    bool switched;
};
const WalkedWindow kWindows[] = {
    {"TForm1", true},  {"TForm2", true},  {"TForm3", true},  {"TForm4", true},   {"TForm5", true},
    {"TForm6", true},  {"TForm12", true}, {"TForm7", true},  {"TForm15", true},  {"HelpViewer", true},
    {"TForm8", false}, {"TForm13", true}, {"TForm14", true}, {"TForm11", false},
};

// Controls of the table that the windows name otherwise or do not have, and why.
const std::set<std::string> kNotInWindows = {
    // The new-database window has no Edit12 nor RadioGroup12: its label boxes
    // after F11 are Edit26..Edit36 and its type choices skip the number 12.
    "TForm2.Edit12",
    "TForm2.RadioGroup12",
    // The restructure window has no button to choose a database: it takes the
    // one that was open.
    "TForm3.BitBtn3",
};

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// "TForm12" -> the window named "Form12" (or "TForm12"); the main window for
// "TForm1"; any other name -> the window of that name.
QWidget* Window(MainWindow& main, const std::string& designerClass) {
    if (designerClass == "TForm1") return &main;
    const QString name = QString::fromStdString(designerClass);
    for (QWidget* w : QApplication::allWidgets())
        if (w->isWindow() && (w->objectName() == name || "T" + w->objectName() == name)) return w;
    return nullptr;
}

QString Caption(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    return w->isWindow() ? w->windowTitle() : QString();
}

QString Heading(QWidget* w, int column) {
    auto* table = qobject_cast<QTableView*>(w);
    if (!table || !table->model()) return {};
    return table->model()->headerData(column, Qt::Horizontal).toString();
}

QString Shown(QWidget* control, P property, int index) {
    switch (property) {
        case P::Caption:
            return Caption(control);
        case P::Hint:
            return control->toolTip();
        case P::ItemText:
            if (auto* group = qobject_cast<RadioGroup*>(control)) return group->ItemText(index);
            if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->itemText(index);
            return {};
        case P::ItemHint:
            if (auto* navigator = qobject_cast<DBNavigator*>(control)) return navigator->ButtonHint(index);
            return {};
        case P::Heading:
            return Heading(control, index);
    }
    return {};
}

// Every text a window shows, keyed by window and control: captions, hints,
// list entries, navigator hints and grid headings.
void AddTexts(const char* designerClass, QWidget* window, std::map<QString, QString>& texts) {
    const QString prefix = QString::fromLatin1(designerClass) + "/";
    texts[prefix] = window->windowTitle();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Controls of the secondary windows parented to this one count under their own window.
        if (w->objectName().isEmpty() || w->window() != window) continue;
        QString text = Caption(w) + "|" + w->toolTip();
        if (auto* group = qobject_cast<RadioGroup*>(w))
            for (int i = 0; i < group->ItemCount(); ++i) text += "|" + group->ItemText(i);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) text += "|" + combo->itemText(i);
        if (auto* navigator = qobject_cast<DBNavigator*>(w))
            for (int i = 0; i < DBNavigator::kButtonCount; ++i) text += "|" + navigator->ButtonHint(i);
        if (auto* table = qobject_cast<QTableView*>(w); table && table->model())
            for (int c = 0; c < table->model()->columnCount(); ++c) text += "|" + Heading(w, c);
        texts[prefix + w->objectName()] = text;
    }
}

std::map<QString, QString> AllTexts(MainWindow& main) {
    std::map<QString, QString> texts;
    for (const WalkedWindow& walked : kWindows)
        if (QWidget* window = Window(main, walked.name)) AddTexts(walked.name, window, texts);
    return texts;
}

class LanguageSwitch : public MainWindowTest {};

TEST_F(LanguageSwitch, EveryWindowIsReached) {
    MainWindow& form = Start();
    for (const WalkedWindow& walked : kWindows) EXPECT_NE(Window(form, walked.name), nullptr) << walked.name;
}

TEST_F(LanguageSwitch, TwoSwitchesGiveEveryTextOfEveryWindowBack) {
    for (const char start : {'F', 'E'}) {
        SCOPED_TRACE(std::string("starting in ") + start);
        SetConfigByte(kLanguageFlagOffset, start);
        MainWindow& form = Start();
        const auto before = AllTexts(form);
        const std::string byte = ReadBytes(install_.File(kConfigurationFileName));

        form.SwitchLanguage();
        const auto switched = AllTexts(form);
        // Each window shows its other language, not merely the same texts.
        for (const WalkedWindow& walked : kWindows) {
            if (!walked.switched) continue;
            const QString prefix = QString::fromLatin1(walked.name) + "/";
            int changed = 0;
            for (const auto& [key, text] : switched)
                if (key.startsWith(prefix) && before.at(key) != text) ++changed;
            EXPECT_GT(changed, 0) << walked.name;
        }

        form.SwitchLanguage();
        const auto after = AllTexts(form);
        for (const auto& [key, text] : before) EXPECT_EQ(after.at(key), text) << key.toStdString();
        EXPECT_EQ(ReadBytes(install_.File(kConfigurationFileName)), byte);
        EXPECT_TRUE(dialogs_.Messages().empty());
    }
}

TEST_F(LanguageSwitch, TheTitleKeepsTheOpenDatabasesPath) {
    MainWindow& form = Start();
    const std::string demo = CopyDemo();
    Open(demo);
    ASSERT_TRUE(form.windowTitle().endsWith(PathToQString(demo))) << form.windowTitle().toStdString();
    form.SwitchLanguage();
    EXPECT_TRUE(form.windowTitle().endsWith(PathToQString(demo))) << form.windowTitle().toStdString();
    form.Session().CloseDatabase();
    form.SwitchLanguage();
    EXPECT_EQ(form.windowTitle(), ToQString(Text(TextId::MainCaption, form.State().LanguageFlag)));
}

TEST_F(LanguageSwitch, OneSwitchFromEnglishShowsEachFrenchText) {
    SetConfigByte(kLanguageFlagOffset, 'E');
    MainWindow& form = Start();
    ASSERT_EQ(form.State().LanguageFlag, 'E');
    form.SwitchLanguage();
    ASSERT_EQ(form.State().LanguageFlag, 'F');

    std::set<std::string> windows;
    for (const WalkedWindow& walked : kWindows) windows.insert(walked.name);
    int checked = 0;
    for (const FrenchText& row : kFrench) {
        if (!windows.count(row.window)) continue;
        const std::string where = std::string(row.window) + "." + row.control;
        if (kNotInWindows.count(where)) continue;
        QWidget* window = Window(form, row.window);
        ASSERT_NE(window, nullptr) << row.window;
        QWidget* control = *row.control ? window->findChild<QWidget*>(Q(row.control)) : window;
        if (!control) {
            ADD_FAILURE() << where << " not found";
            continue;
        }
        EXPECT_EQ(Shown(control, row.property, row.index), Q(row.french)) << where << " #" << row.index;
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

}  // namespace
}  // namespace morvane::test
