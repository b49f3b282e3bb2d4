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
#include "support/test_files.h"

namespace morvane::test {

struct FieldSpec {
    int k;  // 0 = F01
    std::string label;
    bool number = false;
    int width = 100;
};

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

    // A database from the templates: these fields labelled (the others
    // empty), number fields declared as such, and these rows.
    std::string MakeDatabase(const std::string& name, const std::vector<FieldSpec>& fields,
                             const std::vector<storage::RowValues>& rows) {
        const std::string par = db_.File(name + ".par"), xml = db_.File(name + ".xml");
        std::filesystem::copy_file(DataDir() + "/Morvane_par.ref", par);
        EXPECT_EQ(storage::BuildDataFile(DataDir() + "/Morvane_xml.ref", xml, storage::RowsFrom(rows)),
                  storage::FileStatus::Ok);
        storage::BinaryFile parFile, xmlFile;
        EXPECT_EQ(parFile.Open(par, storage::BinaryFile::Mode::ReadWrite), storage::FileStatus::Ok);
        EXPECT_EQ(xmlFile.Open(xml, storage::BinaryFile::Mode::ReadWrite), storage::FileStatus::Ok);
        for (int k = 0; k < 22; ++k)
            EXPECT_EQ(storage::WritePaddedLabel(parFile, k, ""), storage::FileStatus::Ok);
        for (const FieldSpec& f : fields) {
            EXPECT_EQ(storage::WritePaddedLabel(parFile, f.k, f.label), storage::FileStatus::Ok);
            EXPECT_EQ(storage::WriteWidth(parFile, f.k, f.width), storage::FileStatus::Ok);
            if (f.number) {
                EXPECT_EQ(storage::WriteType(parFile, f.k, storage::FieldType::Number),
                          storage::FileStatus::Ok);
                EXPECT_EQ(storage::WriteNumericDeclaration(xmlFile, f.k + 1), storage::FileStatus::Ok);
            }
        }
        return xml;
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
