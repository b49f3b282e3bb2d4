#pragma once
// The main window started over a private registry and installation folder
// (French, no skin, unless the test writes another configuration), with
// dialogs answered by a script, and databases laid out in a scratch folder:
// copies of the demo database, or small ones built row by row.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/configuration.h"
#include "platform/os/registry.h"
#include "shell/main_window.h"
#include "storage/binary_file.h"
#include "storage/data_file.h"
#include "storage/parameter_file.h"
#include "support/scripted_dialog_service.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRegistryFile(registry_.File("registry.ini"));
        ASSERT_TRUE(WriteRegistryString(kAppPathsKey, kAppPathsValue, install_.Path().string() + "/"));
        WriteConfig('F', 'X');
    }
    void TearDown() override {
        form_.reset();
        SetRegistryFile("");
    }

    MainWindow& Start() {
        form_ = std::make_unique<MainWindow>(dialogs_);
        form_->show();
        return *form_;
    }
    MainWindow& Form() { return *form_; }

    std::string ConfigFile() const { return install_.File(kConfigurationFileName); }
    // The language and skin bytes the window reads at start.
    void WriteConfig(char language, char skin) {
        std::string bytes(48, '-');
        bytes[static_cast<std::size_t>(kLanguageFlagOffset)] = language;
        bytes[static_cast<std::size_t>(kSkinCharacterOffset)] = skin;
        WriteBytes(ConfigFile(), bytes);
    }
    char ConfigByte(long offset) const {
        return ReadBytes(ConfigFile()).at(static_cast<std::size_t>(offset));
    }
    void SetConfigByte(long offset, char value) {
        std::string bytes = ReadBytes(ConfigFile());
        bytes.at(static_cast<std::size_t>(offset)) = value;
        WriteBytes(ConfigFile(), bytes);
    }

    // Files of the project's data folder copied into the installation folder.
    void InstallDataFiles(std::initializer_list<const char*> names) {
        for (const char* name : names)
            std::filesystem::copy_file(DataDir() + "/" + name, install_.Path() / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    std::string Install(const std::string& name) const { return install_.File(name); }

    // The demo database copied as <name>.par and <name>.xml; the data file's path.
    std::string CopyDemo(const std::string& name = "Demo") {
        std::filesystem::copy_file(DataDir() + "/Demo.par", db_.File(name + ".par"));
        std::filesystem::copy_file(DataDir() + "/Demo.xml", db_.File(name + ".xml"));
        return db_.File(name + ".xml");
    }

    // A database in the scratch folder with only these fields labelled, their
    // grid columns 100 pixels wide unless given.
    std::string MakeDatabase(const std::string& name, std::vector<FieldSpec> fields,
                             const std::vector<storage::RowValues>& rows) {
        for (FieldSpec& f : fields)
            if (!f.width) f.width = 100;
        return WriteDatabase(db_.File(name), fields, rows, OtherLabels::Empty);
    }

    void SetMark(const std::string& dataPath, storage::Mark mark, char value) {
        const std::string par = dataPath.substr(0, dataPath.size() - 3) + "par";
        ASSERT_EQ(storage::WriteMark(par, mark, value), storage::FileStatus::Ok);
    }

    // The open command, the chooser answering this path.
    void Open(const std::string& path) {
        dialogs_.QueueFileName(path);
        form_->openButton->click();
    }

    // No long operation shows: its caption, bar and abandon button hidden.
    void ExpectIdle() {
        EXPECT_FALSE(Form().operationLabel->isVisible());
        EXPECT_FALSE(Form().progressBar->isVisible());
        EXPECT_FALSE(Form().abandonButton->isVisible());
    }

    void TypeInto(QWidget* editor, const QString& text) {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : dialogs_.Messages()) texts.push_back(m.Text);
        return texts;
    }

    TempDir registry_, install_, db_;
    ScriptedDialogService dialogs_;
    std::unique_ptr<MainWindow> form_;
};

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace morvane::test
