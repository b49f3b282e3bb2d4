// The converter's window driven as a user would: the chooser answered by the
// script, the key typed, the buttons clicked.
#include "converter/converter_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "base/texts.h"
#include "converter/sixteen_field_fixture.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "storage/cipher.h"
#include "storage/parameter_file.h"
#include "support/scripted_dialog_service.h"

using namespace morvane;
using namespace morvane::converter;
using namespace morvane::converter::test_support;
namespace fs = std::filesystem;

namespace {

// Puts the two templates in the install folder before the window is built on it. The dialog
// service is declared ahead of the form, so it is destroyed after the window that was given it.
class ConverterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {kDataTemplateName, kParameterTemplateName})
            fs::copy_file(fs::path(test::DataDir()) / name, install.Path() / name);
        form = std::make_unique<ConverterWindow>(dialogs, install.Path());
        form->show();
    }

    std::string Base() const { return work.File("Old"); }

    // The mark goes into the parameter file's read-only byte: 'P' makes the window show its
    // protected label, a blank leaves the database unprotected.
    std::string MakeOld(char readOnly = ' ') {
        OldDatabase old;
        old.rows = SampleRows();
        old.readOnlyMark = readOnly;
        WriteOldDatabase(Base(), old);
        return Base() + ".xml";
    }

    // The answer has to be queued before the click, because the chooser is opened and answered
    // inside click().
    void Choose(const std::string& path) {
        dialogs.QueueFileName(path);
        form->chooseButton->click();
    }

    std::string Identifier() const {
        std::string id;
        EXPECT_EQ(storage::ReadIdentifier(fs::path(Base() + ".par"), id), storage::FileStatus::Ok);
        return id;
    }

    test::TempDir work, install;
    ScriptedDialogService dialogs;
    std::unique_ptr<ConverterWindow> form;
};

TEST_F(ConverterWindowTest, StartsWithNothingToConvert) {
    EXPECT_EQ(form->windowTitle(), "Morvane converter  (Convert databases from 16 fields  to 22 fields)");
    EXPECT_FALSE(form->convertButton->isEnabled());
    EXPECT_FALSE(form->protectedLabel->isVisible());
    EXPECT_FALSE(form->waitLabel->isVisible());
    EXPECT_EQ(form->passwordBox->maxLength(), 6);
    EXPECT_EQ(form->passwordBox->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->passwordBox->toolTip(),
              QString::fromUtf8("Type-in 2 to 6 characters / Entrez 2 à 6 caractères"));
}

TEST_F(ConverterWindowTest, ChoosingShowsTheOldDatabaseAndConvertingItReplacesItsFiles) {
    // Protected on purpose: the mark must show in the window and yet not prevent the conversion.
    const std::string xml = MakeOld('P');
    Choose(xml);
    EXPECT_EQ(dialogs.FileRequests().back().Choice.Title, "Data base to be loaded");
    EXPECT_EQ(dialogs.FileRequests().back().Choice.Filter, kChooseFilter);
    EXPECT_TRUE(dialogs.Messages().empty()) << dialogs.Messages().front().Text;
    EXPECT_EQ(form->fileBox->text().toStdString(), xml);
    EXPECT_EQ(form->pathLabel->text().toStdString(), xml);
    EXPECT_TRUE(form->protectedLabel->isVisible());
    // SampleRows holds four rows.
    EXPECT_EQ(form->recordCountBox->text(), "4");
    EXPECT_TRUE(form->convertButton->isEnabled());

    DbGridModel& grid = form->grid->Model();
    EXPECT_EQ(grid.ColumnTitle(0), "Nom");
    EXPECT_EQ(grid.ColumnTitle(16), "PHOTO");
    EXPECT_EQ(grid.rowCount(), 4);
    // Ordered by F01, F02: "Dupont" first, "Sans photo" last.
    EXPECT_EQ(grid.data(grid.index(0, 0)).toString(), "Dupont");
    // In file order the last row would be "\xC9lo\xEFse". Finding "Sans photo" there shows that
    // the rows were sorted, and that the accented E sorts before S although its byte value is
    // higher.
    EXPECT_EQ(grid.data(grid.index(3, 0)).toString(), "Sans photo");
    EXPECT_EQ(form->grid->ColumnWidth(0), ConverterWindow::kFirstColumnWidth);
    EXPECT_EQ(form->grid->ColumnWidth(16), ConverterWindow::kColumnWidth);
    // The old format ends at the picture field, column 16, so nothing after it may show.
    EXPECT_TRUE(form->grid->ColumnVisible(16));
    EXPECT_FALSE(form->grid->ColumnVisible(17));
    EXPECT_EQ(grid.ColumnBackground(1), QColor(0x00, 0xFF, 0xFF));
    EXPECT_FALSE(grid.ColumnBackground(2).isValid());

    // Both widgets are hidden again by the time click() returns, so their showing can be seen only
    // from inside the conversion, while it processes events. The flags accumulate because the
    // callback may run many times.
    bool waitShown = false, barShown = false;
    dialogs.OnProcessEvents = [&] {
        waitShown = waitShown || form->waitLabel->isVisible();
        barShown = barShown || form->progressBar->isVisible();
    };
    form->convertButton->click();
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(barShown);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].Kind, MessageKind::Information);
    EXPECT_EQ(dialogs.Messages()[0].Text, Text(TextId::ConvertDone, 'E'));
    EXPECT_EQ(Identifier(), "Morvane V2.7");
    EXPECT_FALSE(form->waitLabel->isVisible());
    EXPECT_FALSE(form->progressBar->isVisible());
    // The database just converted now has 22 fields, so converting is off until another one is
    // chosen, while choosing stays possible.
    EXPECT_FALSE(form->convertButton->isEnabled());
    EXPECT_TRUE(form->chooseButton->isEnabled());
}

TEST_F(ConverterWindowTest, CipheredDatabaseNeedsTheKeyTypedInTheBox) {
    MakeOld();
    // The ciphered copy is made from the plain file, which is then removed, so a later .xml can
    // come only from the conversion. The minimum key derivation limits keep the test quick.
    ASSERT_EQ(storage::EncipherFile(Base() + ".xml", Base() + ".cip", "k3y", storage::kMinKdfLimits),
              storage::CipherStatus::kOk);
    fs::remove(Base() + ".xml");

    // The key is typed before choosing, because the file is deciphered at the choice and not at
    // the conversion.
    form->passwordBox->setText("k3z");
    Choose(Base() + ".cip");
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].Text, Text(TextId::ConvertWrongPassword, 'E'));
    EXPECT_FALSE(form->convertButton->isEnabled());
    // The refused path stays in the box although nothing was loaded from it.
    EXPECT_EQ(form->fileBox->text().toStdString(), Base() + ".cip");

    form->passwordBox->setText("k3y");
    Choose(Base() + ".cip");
    // Messages accumulate, so a count still at one means that the second choice raised none.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    ASSERT_TRUE(form->convertButton->isEnabled());
    form->convertButton->click();
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    // The closing message names the ciphered file under its .16.cip name. On disk the database is
    // now a plain .xml, and the old .cip name is gone.
    EXPECT_NE(dialogs.Messages()[1].Text.find(Base() + ".16.cip"), std::string::npos)
        << dialogs.Messages()[1].Text;
    EXPECT_TRUE(fs::exists(Base() + ".xml"));
    EXPECT_FALSE(fs::exists(Base() + ".cip"));
}

TEST_F(ConverterWindowTest, ARefusedChoiceLeavesNothingToConvert) {
    // A good choice comes first, so that there is something for the refusal to clear.
    Choose(MakeOld('P'));
    ASSERT_TRUE(form->convertButton->isEnabled());

    // A cancelled chooser changes nothing.
    dialogs.QueueFileCancel();
    form->chooseButton->click();
    EXPECT_TRUE(form->convertButton->isEnabled());
    EXPECT_TRUE(form->protectedLabel->isVisible());

    // Demo is already in the 22-field format. Unlike a cancel, this refusal empties the grid, the
    // path, the count and the protected label; only the file box keeps the path that was tried.
    fs::copy_file(test::DataDir() + "/Demo.par", work.File("Demo.par"));
    fs::copy_file(test::DataDir() + "/Demo.xml", work.File("Demo.xml"));
    Choose(work.File("Demo.xml"));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].Kind, MessageKind::Warning);
    EXPECT_EQ(dialogs.Messages()[0].Text, Text(TextId::ConvertAlreadyTwentyTwo, 'E'));
    EXPECT_FALSE(form->convertButton->isEnabled());
    EXPECT_FALSE(form->protectedLabel->isVisible());
    EXPECT_TRUE(form->pathLabel->text().isEmpty());
    EXPECT_TRUE(form->recordCountBox->text().isEmpty());
    EXPECT_EQ(form->grid->Model().rowCount(), 0);
    EXPECT_EQ(form->fileBox->text().toStdString(), work.File("Demo.xml"));
}

TEST_F(ConverterWindowTest, StoppingTheConversionKeepsTheOldDatabase) {
    Choose(MakeOld());
    // Comparing the bytes catches a partial rewrite that the identifier alone would not show.
    const std::string before = test::ReadBytes(Base() + ".xml");
    // The stop button while the bar runs; closing the window does the same.
    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "window closed" : "stop button");
        dialogs.OnProcessEvents = [&] {
            // Events are also processed while the bar is hidden; stopping waits until it is
            // visible, so that the request falls inside the running conversion.
            if (!form->progressBar->isVisible()) return;
            if (byClosing)
                form->close();
            else
                form->abandonButton->click();
        };
        form->convertButton->click();
        EXPECT_TRUE(dialogs.Messages().empty());
        EXPECT_EQ(Identifier(), "Morvane V2.3");
        EXPECT_EQ(test::ReadBytes(Base() + ".xml"), before);
        // The button must be usable again: the second pass starts from the same window without a
        // new choice.
        EXPECT_TRUE(form->convertButton->isEnabled());
        EXPECT_FALSE(form->progressBar->isVisible());
        // Closing during a conversion counts as a request to stop, so the window itself stays
        // open.
        EXPECT_TRUE(form->isVisible());
    }
}

}  // namespace
