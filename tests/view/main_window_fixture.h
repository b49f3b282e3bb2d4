#pragma once
// The main window started over a private registry and installation folder,
// with dialogs answered by a script, and databases laid out in a scratch
// folder: copies of the demo database, or small ones built row by row.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/configuration.h"
#include "base/scripted_dialog_service.h"
#include "platform/os/registry.h"
#include "shell/Morvanefp.h"
#include "storage/binary_file.h"
#include "storage/data_file.h"
#include "storage/parameter_file.h"
#include "support/small_database.h"
#include "support/test_files.h"

namespace morvane::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRegistryFile(registry_.File("registry.ini"));
        ASSERT_TRUE(WriteRegistryString(kAppPathsKey, kAppPathsValue, install_.Path().string() + "/"));
        std::string config(48, '-');
        config[25] = 'F';
        config[36] = 'X';
        WriteBytes(install_.File(kConfigurationFileName), config);
    }
    void TearDown() override {
        form_.reset();
        SetRegistryFile("");
    }

    TForm1& Start() {
        form_ = std::make_unique<TForm1>(dialogs_);
        form_->show();
        return *form_;
    }
    TForm1& Form() { return *form_; }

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
        form_->ToolButton1->click();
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
    std::unique_ptr<TForm1> form_;
};

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace morvane::test
