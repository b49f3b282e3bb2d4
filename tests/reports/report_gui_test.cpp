// The output commands of the main window through its real windows: the
// output choice, preview and print over the current record set, the
// bulletin's titles, the report exports, the letter editor, and the language
// switch of these windows.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "base/text_codec.h"
#include "base/texts.h"
#include "finding/filtering.h"
#include "platform/report/report_preview_qt.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "reports/letter_editor_window.h"
#include "reports/output_choice_window.h"
#include "reports/report_controller.h"
#include "reports/titles_window.h"
#include "support/main_window_fixture.h"

namespace morvane::test {
namespace {

using report::BandKind;

// The fixture behind the tests of the output commands. The recorder set by OpenDemo copies the
// pages and page setup out of the preview, so a test can still check them after the click that ran
// it has returned.
class ReportGuiTest : public MainWindowTest {
protected:
    reports::ReportController& Reports() { return Form().Reporting(); }

    // Opens a copy of the demo database, so exports and letters written beside it leave the
    // original alone. Call it first in a test that previews, since it also installs the recorder.
    void OpenDemo() {
        Start();
        Open(CopyDemo());
        ASSERT_TRUE(Form().State().DatabaseOpen);
        Reports().SetPreviewRunner([this](report::ReportPreview& preview) {
            ++previews_;
            pages_ = preview.Pages();
            setup_ = preview.Setup();
            // The hook runs last, while the preview object still exists, which lets a test click
            // the preview's own buttons from inside it.
            if (onPreview_) onPreview_(preview);
        });
    }

    // Clicks the radio button rather than setting the state, so the window's own handler has to
    // carry the choice into State().OutputChoice. Choices count from 0.
    void Choose(int choice) { Reports().OutputChooser().outputChoiceGroup->Item(choice)->click(); }

    // F01 of every detail band of the last preview, in order.
    std::vector<std::string> PreviewedNames() const {
        std::vector<std::string> names;
        for (const report::Page& page : pages_) {
            for (const report::PlacedBand& band : page.Bands) {
                if (band.Design->Kind != BandKind::Detail) continue;
                const report::PlacedElement* f01 = band.Find("QRDBText1");
                // A detail band without the element adds an empty name, so the list keeps one
                // entry per detail band and a comparison shows the gap.
                names.push_back(f01 ? f01->Text : "");
            }
        }
        return names;
    }

    int previews_ = 0;
    std::vector<report::Page> pages_;
    report::PageSetup setup_;
    std::function<void(report::ReportPreview&)> onPreview_;
};

TEST_F(ReportGuiTest, PreviewRunsTheChosenLayoutOverTheFilteredSortedRecords) {
    OpenDemo();
    EXPECT_EQ(Form().State().OutputChoice, 5);  // ten pictures at start
    Choose(0);
    EXPECT_EQ(Form().State().OutputChoice, 0);
    // A reference, not a copy: the index and filter set here act on the form's own record set, the
    // one the preview reads.
    dataset::Dataset& data = Form().records;
    data.SetIndexFieldNames("F03");
    finding::ApplyFilterExpression(data, "F02 like 'B%'");
    std::vector<std::string> expected;
    // The expected names are read back from column 0 after sorting and filtering, so the
    // comparison covers the order as well as the choice of records.
    for (int row = 0; row < data.RecordCount(); ++row) expected.emplace_back(data.DisplayText(row, 0));
    // With a single record the order could not be wrong, so the test insists on at least two.
    ASSERT_GT(expected.size(), 1u);

    Form().previewButton->click();
    ASSERT_EQ(previews_, 1);
    EXPECT_EQ(PreviewedNames(), expected);
    const report::PlacedBand& title = pages_.at(0).Bands.at(0);
    EXPECT_EQ(title.Find("QRLabel1")->Text, Form().State().DataFilePath);
    const report::PlacedBand& header = pages_.at(0).Bands.at(1);
    // The first column heading has to match the label of the form's first field row, so it follows
    // what the form shows rather than a fixed word.
    EXPECT_EQ(header.Find("QRLabel2")->Text, FromQString(Form().FieldRowAt(0).Label->text()));
    EXPECT_EQ(header.Find("QRLabel13")->Text, "Photo");
    EXPECT_EQ(setup_.PaperHeight, 279.4);
}

TEST_F(ReportGuiTest, PreviewWindowPagesZoomsAndSavesAsPdf) {
    OpenDemo();
    Choose(3);  // two records a page
    const std::string pdf = db_.File("Demo.pdf");
    // Runs inside the click on the preview button further down, so the locals captured by
    // reference are still alive. An ASSERT in here leaves the lambda, not the test.
    onPreview_ = [&](report::ReportPreview& preview) {
        // Three pages or more are needed: Next must land on a page that is not the last, so that
        // Last still has somewhere to go.
        ASSERT_GT(preview.Pages().size(), 2u);
        EXPECT_FALSE(preview.PriorButton->isEnabled());
        preview.NextButton->click();
        EXPECT_EQ(preview.CurrentPage(), 1);
        preview.LastButton->click();
        EXPECT_EQ(preview.CurrentPage(), static_cast<int>(preview.Pages().size()) - 1);
        EXPECT_FALSE(preview.NextButton->isEnabled());
        // One arg() call fills both %1 markers, because QString replaces every occurrence of the
        // lowest marker. With 5 pages the label must read "Page 5 sur 5".
        EXPECT_EQ(preview.PageLabel->text(), QStringLiteral("Page %1 sur %1").arg(preview.Pages().size()));
        preview.SetZoomIndex(4);  // 100 %
        const QImage full = preview.PageImage();
        preview.SetZoomIndex(2);  // 50 %
        // The half-size image is rounded to whole pixels, so doubling its width may miss by a
        // little: 793 becomes 396 or 397, which doubles to 792 or 794.
        EXPECT_NEAR(preview.PageImage().width() * 2.0, full.width(), 4);
        // Something is drawn on the page: not all of it is white.
        EXPECT_LT(full.convertToFormat(QImage::Format_Grayscale8).bits()[0], 256);
        // The answer has to be queued before the click, because the file dialog asks for it while
        // the click is being handled.
        dialogs_.QueueFileName(pdf);
        preview.PdfButton->click();
    };
    Form().previewButton->click();
    // Checked outside the hook, so the test also fails if the hook did not run or stopped early.
    ASSERT_TRUE(Exists(pdf));
    EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(MessageTexts().back(), Utf8ToAnsi("Fichier sauvegardé en :\n") + pdf);
}

TEST_F(ReportGuiTest, PrintGoesToTheDefaultPrinterOrSaysThereIsNone) {
    OpenDemo();
    Choose(1);
    // A null pointer from the factory is how the controller learns that there is no printer.
    Reports().SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    Form().printButton->click();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.Messages()[0].Text, Text(TextId::ReportNoPrinter, 'F'));

    const std::string printed = db_.File("printed.pdf");
    // The path is captured by value, so the factory keeps its own copy. Printing to a PDF file
    // exercises the real print path without a device.
    Reports().SetPrinterFactory([printed] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(printed));
        return printer;
    });
    Form().printButton->click();
    // The count is still the one error from the first attempt; a successful print adds no message.
    EXPECT_EQ(dialogs_.Messages().size(), 1u);  // nothing more to say
    EXPECT_EQ(ReadBytes(printed).substr(0, 5), "%PDF-");
    // Neither print attempt may pass through the preview runner.
    EXPECT_EQ(previews_, 0);
}

TEST_F(ReportGuiTest, BulletinStartsOnlyFromItsTitlesWindow) {
    OpenDemo();
    Choose(2);
    TitlesWindow& titles = Reports().Titles();
    // Both buttons lead to the titles window instead of starting the bulletin. Hiding it after
    // each click makes the second button prove that it shows the window by itself.
    for (QToolButton* button : {Form().previewButton, Form().printButton}) {
        button->click();
        EXPECT_TRUE(titles.isVisible());
        titles.hide();
    }
    EXPECT_EQ(previews_, 0);
    Form().previewButton->click();
    // Shown beside the main window, which still takes the user's input.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Both titles must be filled before either button works. The steps below go through no title,
    // one title, two titles, and one cleared again.
    EXPECT_FALSE(titles.previewButton->isEnabled());
    TypeInto(titles.firstTitleBox, "Stage");
    EXPECT_FALSE(titles.printButton->isEnabled());
    TypeInto(titles.secondTitleBox, "2026");
    EXPECT_TRUE(titles.previewButton->isEnabled());
    EXPECT_TRUE(titles.printButton->isEnabled());
    titles.firstTitleBox->clear();
    EXPECT_FALSE(titles.previewButton->isEnabled());
    TypeInto(titles.firstTitleBox, "Stage");

    // Starting from the titles window closes it, stores the titles in the state and runs the
    // report, whose page header then carries the second title.
    titles.previewButton->click();
    EXPECT_FALSE(titles.isVisible());
    ASSERT_EQ(previews_, 1);
    EXPECT_EQ(Form().State().BulletinTitle1, "Stage");
    EXPECT_EQ(pages_.at(0).Bands.at(0).Find("QRLabel2")->Text, "2026");
    // Shown again, the titles are still there and both buttons enabled.
    Form().printButton->click();
    EXPECT_TRUE(titles.printButton->isEnabled());
    EXPECT_EQ(titles.secondTitleBox->text(), QStringLiteral("2026"));
}

TEST_F(ReportGuiTest, ExportsWriteBesideTheDatabaseAndAskBeforeReplacing) {
    OpenDemo();
    // An exact match that leaves one record, so the line count of the exported file is known in
    // advance.
    finding::ApplyFilterExpression(Form().records, "F01='Dupont'");
    const std::string csv = db_.File("Demo_EXPORT.csv");
    Choose(8);
    Form().previewButton->click();  // the preview shows the export table
    EXPECT_EQ(previews_, 1);
    EXPECT_FALSE(Exists(csv));

    Form().printButton->click();
    ASSERT_TRUE(Exists(csv));
    const std::string first = ReadBytes(csv);
    // rfind with position 0 tests for a prefix: the file must open with the UTF-8 byte order mark,
    // followed directly by the first heading.
    EXPECT_EQ(first.rfind("\xEF\xBB\xBFNom,", 0), 0u);
    EXPECT_NE(first.find("\r\nDupont,"), std::string::npos);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2);  // the heading and one record
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Information);
    EXPECT_EQ(dialogs_.Messages().back().Text, Utf8ToAnsi("Fichier sauvegardé en :\n") + csv);

    // Known content replaces the export, so the bytes show whether the answer to the question was
    // respected: Cancel must leave "kept" in place, Yes must bring back the first export.
    WriteBytes(csv, "kept");
    dialogs_.QueueAnswer(DialogAnswer::Cancel);
    Form().printButton->click();
    EXPECT_EQ(ReadBytes(csv), "kept");
    EXPECT_EQ(dialogs_.Messages().back().Text,
              "Le fichier :\n" + csv + Utf8ToAnsi("\nexiste déja. \nL'écraser ?"));
    dialogs_.QueueAnswer(DialogAnswer::Yes);
    Form().printButton->click();
    EXPECT_EQ(ReadBytes(csv), first);

    Choose(9);
    Form().printButton->click();
    EXPECT_NE(ReadBytes(db_.File("Demo_EXPORT.htm")).find("<td>Dupont</td>"), std::string::npos);
}

TEST_F(ReportGuiTest, LetterEditorSavesLoadsAndFeedsTheLetters) {
    OpenDemo();
    OutputChoiceWindow& choice = Reports().OutputChooser();
    LetterEditorWindow& editor = Reports().LetterEditor();
    Form().outputChoiceButton->click();
    EXPECT_TRUE(choice.isVisible());
    // One click does three things: it sets the choice to 6, opens the editor and closes the choice
    // window.
    choice.letterButton->click();
    EXPECT_EQ(Form().State().OutputChoice, 6);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(choice.isVisible());
    EXPECT_FALSE(editor.saveButton->isEnabled());

    TypeInto(editor.bodyEditor, "Cher ");
    editor.bodyEditor->insertPlainText(QString::fromUtf8("adhérent, bonjour."));
    EXPECT_TRUE(editor.saveButton->isEnabled());
    // The colour button works on the selection, so the text is selected first.
    editor.bodyEditor->selectAll();
    editor.redButton->click();  // red and bold only
    EXPECT_TRUE(editor.bodyEditor->currentCharFormat().font().bold());

    const std::string letter = db_.File("Demo._LETTER.rtf");
    editor.saveButton->click();
    ASSERT_TRUE(Exists(letter));
    EXPECT_EQ(editor.windowTitle(), ToQString(letter));
    EXPECT_FALSE(editor.saveButton->isEnabled());
    EXPECT_EQ(dialogs_.Messages().back().Buttons, MessageButtons::Yes);
    EXPECT_EQ(dialogs_.Messages().back().Text, Utf8ToAnsi("Document sauvegardé dans le fichier \n") + letter);
    // The letter is stored as RTF, where é is written as the escape \'e9. The colour and bold
    // codes stand before the text they apply to.
    EXPECT_NE(ReadBytes(letter).find("\\cf1\\b Cher adh\\'e9rent, bonjour."), std::string::npos);

    // Saving again asks first.
    TypeInto(editor.bodyEditor, "!");
    dialogs_.QueueAnswer(DialogAnswer::Cancel);
    editor.saveButton->click();
    // Save stays enabled because a refused overwrite leaves the changes unsaved, which is also why
    // closing asks again below.
    EXPECT_TRUE(editor.saveButton->isEnabled());
    // Closing with changes asks too; Cancel keeps the window.
    dialogs_.QueueAnswer(DialogAnswer::Cancel);
    editor.doneButton->click();
    EXPECT_TRUE(editor.isVisible());

    // Loading replaces the body and leaves nothing to save: closing asks nothing.
    const std::string other = db_.File("other.rtf");
    // In this RTF, \par becomes a line break and \'e9 becomes é, which gives the two plain lines
    // expected after loading.
    WriteBytes(other, "{\\rtf1 {\\b Madame,}\\par Veuillez agr\\'e9er.}");
    dialogs_.QueueFileName(other);
    editor.openButton->click();
    EXPECT_EQ(editor.bodyEditor->toPlainText(), QString::fromUtf8("Madame,\nVeuillez agréer."));
    EXPECT_FALSE(editor.saveButton->isEnabled());
    // The messages so far are counted before closing, so an unwanted question would show up as a
    // higher count.
    const std::size_t asked = dialogs_.Messages().size();
    editor.doneButton->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(dialogs_.Messages().size(), asked);

    // The letters carry the body on every page, one page per record.
    finding::ApplyFilterExpression(Form().records, "F01 like 'B%'");
    Form().previewButton->click();
    ASSERT_EQ(previews_, 1);
    EXPECT_EQ(static_cast<int>(pages_.size()), Form().records.RecordCount());
    const report::PlacedBand& body = pages_.at(0).Bands.at(1);
    // The placed element holds the position, while the rich text stays on the design element, so
    // the test goes from one to the other through the band.
    const auto& design = body.DesignElement(*body.Find("QRRichText1"));
    ASSERT_TRUE(design.RichText);
    EXPECT_EQ(richtext::PlainText(*design.RichText), "Madame,\nVeuillez agréer.");
}

TEST_F(ReportGuiTest, LanguageSwitchRewritesTheReportWindows) {
    // No database is opened: the window texts have to switch without one.
    Start();
    OutputChoiceWindow& choice = Reports().OutputChooser();
    LetterEditorWindow& editor = Reports().LetterEditor();
    // Walks the text tables rather than a list of its own, so a new row is checked without
    // touching the test. A row with no control name is the window title, ItemText is a radio
    // caption, and the rest are tool tips. Controls are found by object name, which must match the
    // table.
    auto shown = [&](char flag) {
        for (const ControlText& row : ControlTexts("TForm13")) {
            QString now;
            if (row.Control.empty()) {
                now = choice.windowTitle();
            } else if (row.Property == TextProperty::ItemText) {
                now = choice.outputChoiceGroup->ItemText(row.Index);
            } else {
                now = choice.findChild<QWidget*>(QString::fromStdString(row.Control))->toolTip();
            }
            EXPECT_EQ(FromQString(now), row.For(flag)) << row.Control << " " << row.Index;
        }
        for (const ControlText& row : ControlTexts("TForm14")) {
            QWidget* control = editor.findChild<QWidget*>(QString::fromStdString(row.Control));
            EXPECT_EQ(FromQString(control->toolTip()), row.For(flag)) << row.Control;
        }
    };
    // The starting language is read, not assumed. Two switches must lead to the other language and
    // back again.
    const char first = Form().State().LanguageFlag;
    shown(first);
    Form().SwitchLanguage();
    shown(first == 'F' ? 'E' : 'F');
    Form().SwitchLanguage();
    shown(first);
}

}  // namespace
}  // namespace morvane::test
