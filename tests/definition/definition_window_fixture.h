#pragma once
// The main window with the templates, the configuration file and the warning
// sound installed, for the tests of the definition windows and commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/configuration.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "definition/definition_controller.h"
#include "definition/definition_fixture.h"
#include "platform/os/media_player.h"
#include "platform/os/registry.h"
#include "shell/main_window.h"
#include "support/main_window_fixture.h"
#include "support/scripted_dialog_service.h"
#include "support/test_files.h"

namespace morvane::test {

class DefinitionWindows : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        InstallDataFiles({"Morvane_par.ref", "Morvane_xml.ref", "Morvane_conf.ref", "big-dog-barking.wav"});
    }

    // The language byte of the configuration file decides the language at start.
    MainWindow& Start(char language = 'F') {
        SetConfigByte(kLanguageFlagOffset, language);
        MainWindowTest::Start();
        // No real sound in tests: the player checks the file and plays nowhere.
        form_->Definition().MediaPlayer1().SetOutput(std::nullopt);
        dialogs_.ClearTranscript();
        return *form_;
    }
    definition::DefinitionController& Commands() { return form_->Definition(); }

    // base.par and base.xml in the scratch folder, made by the creation code
    // as the definition windows make them; returns the data file.
    std::string MakeDatabase(const std::string& base, const std::vector<std::pair<int, std::string>>& labels,
                             const std::vector<int>& numberFields = {}) {
        const auto made = definition::test_support::MakeDatabase(db_.File(base), labels, numberFields);
        EXPECT_EQ(made.status, definition::CreateStatus::Created);
        return made.dataPath;
    }

    // Replaces the text of a box as typing does, so that edit handlers run.
    static void Retype(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        // Key by key with the character as the event's text, which takes accents too.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    static std::string Ansi(const char* utf8) { return Utf8ToAnsi(utf8); }
};

}  // namespace morvane::test
