#pragma once
// The main window started on an installation folder of its own (templates,
// configuration file, warning sound), with scripted dialogs, for the tests of
// the definition windows and commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/configuration.h"
#include "base/scripted_dialog_service.h"
#include "base/text_codec.h"
#include "base/texts.h"
#include "definition/definition_controller.h"
#include "definition/definition_fixture.h"
#include "platform/os/media_player.h"
#include "platform/os/registry.h"
#include "shell/Morvanefp.h"
#include "support/test_files.h"

namespace morvane::test {

class DefinitionWindows : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"Morvane_par.ref", "Morvane_xml.ref", "Morvane_conf.ref", "big-dog-barking.wav"})
            std::filesystem::copy_file(DataDir() + "/" + name, install_.Path() / name);
        SetRegistryFile(registry_.File("registry.ini"));
        ASSERT_TRUE(WriteRegistryString(kAppPathsKey, kAppPathsValue, install_.Path().string() + "/"));
    }
    void TearDown() override {
        form_.reset();
        SetRegistryFile("");
    }

    // The language byte of the configuration file decides the language at start.
    TForm1& Start(char language = 'F') {
        std::string config = ReadBytes(install_.File(kConfigurationFileName));
        config.at(kLanguageFlagOffset) = language;
        WriteBytes(install_.File(kConfigurationFileName), config);
        form_ = std::make_unique<TForm1>(dialogs_);
        form_->show();
        // No real sound in tests: the player checks the file and plays nowhere.
        form_->Definition().MediaPlayer1().SetOutput(std::nullopt);
        dialogs_.ClearTranscript();
        return *form_;
    }
    definition::DefinitionController& Commands() { return form_->Definition(); }

    // base.par and base.xml in the work folder; returns the data file.
    std::string MakeDatabase(const std::string& base, const std::vector<std::pair<int, std::string>>& labels,
                             const std::vector<int>& numberFields = {}) {
        const auto made = definition::test_support::MakeDatabase(work_.File(base), labels, numberFields);
        EXPECT_EQ(made.status, definition::CreateStatus::Created);
        return made.dataPath;
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : dialogs_.Messages()) texts.push_back(m.Text);
        return texts;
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

    TempDir registry_, install_, work_;
    ScriptedDialogService dialogs_;
    std::unique_ptr<TForm1> form_;
};

}  // namespace morvane::test
