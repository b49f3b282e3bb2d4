// Pictures and attached files through the real windows: the main window's
// picture box and counter, the large view, and the ten-pictures window with
// its choose, open, write back and close question.
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "platform/os/external_file.h"
#include "platform/ui/picture_box.h"
#include "support/main_window_fixture.h"
#include "view/large_picture_window.h"
#include "view/multimedia_window.h"
#include "view/picture_controller.h"
#include "view/picture_decoder_qt.h"

using namespace morvane;
using namespace morvane::test;

namespace {

std::string Bars(std::initializer_list<std::pair<int, std::string>> entries) {
    std::array<std::string, 10> e;
    for (const auto& [k, text] : entries) e[static_cast<std::size_t>(k - 1)] = text;
    std::string value;
    for (const std::string& text : e) value += "|" + text;
    return value;
}

class RecordingLauncher : public FileLauncher {
public:
    std::optional<LaunchCommand> DefaultCommand(const QString&, const QString& file) override {
        return LaunchCommand{QStringLiteral("viewer"), {file}};
    }
    bool Start(const LaunchCommand& command, const QString&) override {
        started << command.Arguments;
        return true;
    }
    QStringList started;
};

class Pictures : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        InstallDataFiles({"Smiley.bmp", "Smiley.jpg", "Smiley2.bmp"});
        SetExternalFileLauncher(&launcher_);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        SetExternalFileLauncher(nullptr);
    }

    // A picture of this size and colour in the database's folder.
    void Picture(const std::string& name, QSize size, Qt::GlobalColor colour, const char* format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(db_.File(name)), format));
    }

    // Records in F01 order, A.. onwards, each with its picture field.
    MainWindow& OpenWithPictures(const std::vector<std::string>& pictureValues) {
        std::vector<storage::RowValues> rows;
        for (std::size_t i = 0; i < pictureValues.size(); ++i) {
            storage::RowValues r;
            r[0] = std::string(1, static_cast<char>('A' + i));
            r[22] = pictureValues[i];
            rows.push_back(r);
        }
        MainWindow& form = Start();
        Open(MakeDatabase("Pics", {{0, "Nom"}, {1, "Prenom"}}, rows));
        EXPECT_TRUE(form.State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
        Settle();
        return form;
    }
    void GoTo(int row) {
        ASSERT_TRUE(Form().dataSource->MoveToRow(row));
        Settle();
    }
    void Settle() { Form().Pictures().Decoder().WaitForIdle(); }
    QSize Shown() const { return form_->pictureBox->Picture().size(); }
    std::size_t WarningBeeps() const {
        return static_cast<std::size_t>(
            std::count(dialogs_.Beeps().begin(), dialogs_.Beeps().end(), BeepKind::Warning));
    }
    std::string F23() const { return std::string(form_->records.FieldText(22)); }
    MultimediaWindow& Ten() { return Form().Pictures().TenPictures(); }

    RecordingLauncher launcher_;
};

QSize SizeOf(const std::string& file) {
    return QImage(QString::fromStdString(file)).size();
}

TEST_F(Pictures, MainWindowShowsEntryOneByContentWithPlaceholdersAndBeeps) {
    Picture("a.jpg", {400, 200}, Qt::red, "JPG");
    Picture("Portrait.Jpg", {60, 120}, Qt::green, "PNG");  // a PNG under a JPEG name, capital J
    Picture("photo.jpeg", {90, 90}, Qt::blue, "JPG");
    WriteBytes(db_.File("notes.txt"), "not a picture");
    WriteBytes(db_.File("broken.jpg"), "neither is this");
    MainWindow& form = OpenWithPictures({
        Bars({{1, "a.jpg"}, {2, "b.doc"}, {3, "x"}}),  // A: relative to the database's folder
        "C:\\Photos\\Portrait.Jpg",                    // B: another machine's path, single-path form
        Bars({{1, "photo.jpeg"}}),                     // C
        Bars({{1, "gone.jpeg"}}),                      // D: missing, JPEG placeholder
        Bars({{1, "gone.BMP"}}),                       // E: missing, bitmap placeholder
        Bars({{1, "notes.txt"}}),                      // F: not a picture
        Bars({{1, "broken.jpg"}}),                     // G: cannot be decoded
        "",                                            // H
    });
    const QSize box = form.pictureBox->contentsRect().size();
    struct Case {
        int row;
        QSize picture;  // empty: the box is empty
        bool beep;
        int count;
        std::string current;  // CurrentPicturePath
    };
    const Case cases[] = {
        {0, QSize(400, 200).scaled(box, Qt::KeepAspectRatio), false, 2, db_.File("a.jpg")},
        // Smaller than the box: shown at its size.
        {1, {60, 120}, false, 1, db_.File("Portrait.Jpg")},
        {2, {90, 90}, false, 1, db_.File("photo.jpeg")},
        {3, SizeOf(DataDir() + "/Smiley.jpg"), true, 1, ""},
        {4, SizeOf(DataDir() + "/Smiley.bmp"), true, 1, ""},
        {5, SizeOf(DataDir() + "/Smiley2.bmp"), true, 1, ""},
        {6, {0, 0}, false, 1, db_.File("broken.jpg")},
        {7, {0, 0}, false, 0, ""},
    };
    for (const Case& c : cases) {
        dialogs_.ClearTranscript();
        GoTo(c.row);
        // The counter follows a click in the grid.
        form.grid->cellClick(0);
        EXPECT_EQ(Shown(), c.picture) << c.row;
        EXPECT_EQ(WarningBeeps(), c.beep ? 1u : 0u) << c.row;
        EXPECT_EQ(form.pictureCountLabel->text().toInt(), c.count) << c.row;
        EXPECT_TRUE(form.pictureCountLabel->isVisible());
        EXPECT_EQ(form.State().CurrentPicturePath, c.current) << c.row;
    }

    // The large view shows the current picture at its natural size.
    GoTo(0);
    form.pictureBox->doubleClicked();
    LargePictureWindow& large = form.Pictures().LargeView();
    Settle();
    EXPECT_TRUE(large.isVisible());
    EXPECT_EQ(large.pictureBox->Picture().size(), QSize(400, 200));
    large.HideOnDoubleClick();
    EXPECT_FALSE(large.isVisible());
    GoTo(7);
    form.pictureBox->doubleClicked();
    EXPECT_FALSE(large.pictureBox->HasPicture());

    // Closing the database empties the box and hides the counter and the button.
    form.closeDatabaseButton->click();
    EXPECT_FALSE(form.pictureBox->HasPicture());
    EXPECT_FALSE(form.pictureCountLabel->isVisible());
    EXPECT_FALSE(form.openPicturesButton->isVisible());
}

TEST_F(Pictures, TenPicturesWindowReadsChoosesAndWritesTheList) {
    Picture("one.jpg", {200, 100}, Qt::red, "JPG");
    Picture("three.png", {50, 50}, Qt::yellow, "PNG");
    MainWindow& form = OpenWithPictures(
        {Bars({{1, "one.jpg"}, {2, "b"}, {3, "three.png"}, {10, "gone.doc"}}), "C:\\p\\one.jpg"});
    EXPECT_TRUE(form.openPicturesButton->isVisible());
    form.openPicturesButton->click();
    MultimediaWindow& ten = Ten();
    ASSERT_TRUE(ten.isVisible());
    Settle();
    EXPECT_EQ(ten.windowTitle(), "Multimedia");
    EXPECT_EQ(ten.Entry(1), "one.jpg");
    EXPECT_EQ(ten.Entry(2), "");  // one character: empty
    EXPECT_EQ(ten.Entry(3), "three.png");
    EXPECT_EQ(ten.Entry(10), "gone.doc");
    EXPECT_EQ(ten.entryTable->item(4, 0)->text(), "5");
    EXPECT_EQ(ten.Thumbnail(1)->Picture().size(), QSize(200, 100));
    EXPECT_FALSE(ten.Thumbnail(2)->HasPicture());
    EXPECT_EQ(ten.Thumbnail(3)->Picture().size(), QSize(50, 50));
    EXPECT_EQ(ten.Thumbnail(10)->Picture().size(), SizeOf(DataDir() + "/Smiley2.bmp"));
    EXPECT_EQ(WarningBeeps(), 1u);

    // Enlarge and reduce: an empty thumbnail does not grow.
    ten.Thumbnail(2)->clicked();
    EXPECT_EQ(ten.Thumbnail(2)->width(), 140);
    ten.Thumbnail(3)->doubleClicked();
    EXPECT_EQ(ten.Thumbnail(3)->geometry(), QRect(200, 220, 300, 300));
    EXPECT_FALSE(ten.Thumbnail(1)->isVisible());
    ten.Thumbnail(3)->doubleClicked();
    EXPECT_EQ(ten.Thumbnail(3)->geometry(), MultimediaWindow::HomeGeometry(3));
    EXPECT_TRUE(ten.Thumbnail(1)->isVisible());

    // A chosen file shows in its thumbnail at once; thumbnail 2 answers a single click.
    dialogs_.QueueFileName(db_.File("three.png"));
    ten.ChooseButton(2)->click();
    Settle();
    EXPECT_EQ(ten.Thumbnail(2)->Picture().size(), QSize(50, 50));
    ten.Thumbnail(2)->doubleClicked();
    EXPECT_EQ(ten.Thumbnail(2)->width(), 140);
    ten.Thumbnail(2)->clicked();
    EXPECT_EQ(ten.Thumbnail(2)->geometry(), QRect(200, 220, 300, 300));
    ten.Thumbnail(2)->clicked();
    EXPECT_EQ(ten.Thumbnail(2)->geometry(), MultimediaWindow::HomeGeometry(2));
    ten.SetEntry(2, "");
    dialogs_.ClearTranscript();

    // Open: the found file goes to its program; a missing one gives its message.
    ten.OpenButton(1)->click();
    EXPECT_EQ(launcher_.started, QStringList{QString::fromStdString(db_.File("one.jpg"))});
    ten.OpenButton(2)->click();  // empty: nothing
    EXPECT_EQ(launcher_.started.size(), 1);
    dialogs_.ClearTranscript();
    ten.OpenButton(10)->click();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].Text.find(db_.File("gone.doc")), std::string::npos);

    // Choose entry 5, clear entry 3, write back.
    dialogs_.QueueFileName("/home/u/Documents/lettre.doc");
    ten.ChooseButton(5)->click();
    ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs_.FileRequests()[0].Choice.InitialFolder, form.State().InstallFolder);
    EXPECT_EQ(ten.Entry(5), "/home/u/Documents/lettre.doc");
    EXPECT_EQ(form.State().CurrentPicturePath, "/home/u/Documents/lettre.doc");
    dialogs_.QueueFileCancel();
    ten.ChooseButton(6)->click();
    EXPECT_EQ(ten.Entry(6), "");
    ten.SetEntry(3, "");
    EXPECT_FALSE(form.State().Modified);
    ten.okButton->click();
    EXPECT_FALSE(ten.isVisible());
    EXPECT_EQ(F23(), Bars({{1, "one.jpg"}, {5, "/home/u/Documents/lettre.doc"}, {10, "gone.doc"}}));
    EXPECT_TRUE(form.State().Modified);
    EXPECT_TRUE(form.saveButton->isEnabled());
    form.grid->cellClick(0);
    EXPECT_EQ(form.pictureCountLabel->text(), "3");

    // A single path comes back in the list shape; all ten emptied give the empty text.
    GoTo(1);
    form.openPicturesButton->click();
    EXPECT_EQ(ten.Entry(1), "C:\\p\\one.jpg");
    ten.okButton->click();
    EXPECT_EQ(F23(), Bars({{1, "C:\\p\\one.jpg"}}));
    form.openPicturesButton->click();
    ten.SetEntry(1, "");
    ten.okButton->click();
    EXPECT_EQ(F23(), "");
    EXPECT_FALSE(form.pictureBox->HasPicture());
    EXPECT_EQ(form.pictureCountLabel->text(), "0");

    // Saved and read back, the written list is the same list.
    form.saveButton->click();
    dataset::Dataset saved;
    saved.LoadFromFile(form.State().DataFilePath);
    saved.SetIndexFieldNames("F01");
    EXPECT_EQ(saved.DisplayText(0, 22),
              Bars({{1, "one.jpg"}, {5, "/home/u/Documents/lettre.doc"}, {10, "gone.doc"}}));
    EXPECT_EQ(saved.DisplayText(1, 22), "");
}

TEST_F(Pictures, TenPicturesWindowCloseQuestionBarsAndReadOnly) {
    MainWindow& form = OpenWithPictures({Bars({{1, "a.jpg"}})});
    form.openPicturesButton->click();
    MultimediaWindow& ten = Ten();
    ten.SetEntry(2, "b.jpg");

    // Closed other than by its buttons: the question; Cancel keeps it open.
    dialogs_.QueueAnswer(DialogAnswer::Cancel);
    ten.close();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Confirmation);
    EXPECT_EQ(dialogs_.Messages()[0].Buttons, MessageButtons::OkCancel);
    EXPECT_EQ(dialogs_.Messages()[0].Text,
              "Fiche non sauvegard\xE9"
              "e\nFermer quand m\xEAme?");
    EXPECT_TRUE(ten.isVisible());
    dialogs_.QueueAnswer(DialogAnswer::Ok);
    ten.close();
    EXPECT_FALSE(ten.isVisible());
    EXPECT_EQ(F23(), Bars({{1, "a.jpg"}}));
    EXPECT_FALSE(form.State().Modified);

    // The stop button closes without writing and without asking.
    form.openPicturesButton->click();
    ten.SetEntry(2, "b.jpg");
    ten.closeButton->click();
    EXPECT_FALSE(ten.isVisible());
    EXPECT_EQ(F23(), Bars({{1, "a.jpg"}}));
    EXPECT_EQ(dialogs_.Messages().size(), 2u);

    // A "|" in a cell would shift every entry after it: refused, the window stays.
    form.openPicturesButton->click();
    ten.SetEntry(4, "a|b.jpg");
    ten.okButton->click();
    EXPECT_TRUE(ten.isVisible());
    EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Warning);
    EXPECT_EQ(F23(), Bars({{1, "a.jpg"}}));
    ten.closeButton->click();

    // The button shows and hides the window.
    form.openPicturesButton->click();
    EXPECT_TRUE(ten.isVisible());
    form.openPicturesButton->click();
    EXPECT_FALSE(ten.isVisible());
}

TEST_F(Pictures, ReadOnlyDatabaseKeepsItsListButStillOpensFiles) {
    Picture("a.jpg", {20, 20}, Qt::red, "JPG");
    const std::string path = [&] {
        storage::RowValues r;
        r.at(0) = std::string("A");
        r[22] = Bars({{1, "a.jpg"}});
        return MakeDatabase("Locked", {{0, "Nom"}, {1, "Prenom"}}, {r});
    }();
    SetMark(path, storage::Mark::ReadOnly, 'P');
    MainWindow& form = Start();
    Open(path);
    ASSERT_TRUE(form.State().DatabaseOpen);
    form.openPicturesButton->click();
    MultimediaWindow& ten = Ten();
    const std::size_t requests = dialogs_.FileRequests().size();
    ten.ChooseButton(2)->click();
    EXPECT_EQ(dialogs_.FileRequests().size(), requests);
    ten.SetEntry(2, "typed.jpg");
    ten.okButton->click();
    EXPECT_FALSE(ten.isVisible());
    EXPECT_EQ(F23(), Bars({{1, "a.jpg"}}));
    EXPECT_FALSE(form.State().Modified);
    form.openPicturesButton->click();
    ten.OpenButton(1)->click();
    EXPECT_EQ(launcher_.started.size(), 1);
}

TEST_F(Pictures, DemoDatabaseShowsItsPortraits) {
    const std::string xml = CopyDemo();
    std::filesystem::copy(DataDir() + "/demo_photos", db_.File("demo_photos"));
    MainWindow& form = Start();
    Open(xml);
    ASSERT_TRUE(form.State().DatabaseOpen);
    int shown = 0;
    for (int row = 0; row < form.records.RecordCount(); ++row) {
        GoTo(row);
        EXPECT_EQ(form.pictureBox->HasPicture(), !F23().empty()) << row;
        shown += form.pictureBox->HasPicture();
    }
    EXPECT_GT(shown, 20);
    // Every entry of the demo is found, relative to the database's folder.
    EXPECT_EQ(WarningBeeps(), 0u);
}

}  // namespace
