// The database session driven from the main window's toolbar: what the window
// shows, what is asked, and which files are on disk after each open, save,
// close and quit.
#include <signal.h>
#include <sys/wait.h>

#include <QPlainTextEdit>
#include <cstdlib>

#include "platform/ui/radio_group.h"
#include "storage/cipher.h"
#include "storage/session_controller.h"
#include "support/main_window_fixture.h"
#include "support/sheet_files.h"

using namespace morvane;
using namespace morvane::test;
namespace fs = std::filesystem;

namespace {

// Six characters mixing letters and digits, which the opening accepts; six letters alone are
// refused, as the "letters only" case shows.
constexpr const char* kKey = "Mot2pa";
// The literals are broken after \xE9 because a hex escape takes in every hex digit that follows,
// and the next letter is an 'e'.
const char* const kForget =
    "Les modifications n'ont pas \xE9t\xE9 sauvegard\xE9"
    "es\nIgnorer ces modifications ?";

// Drives the window on a database named B in a temporary folder. The tests check two things after
// each action: the dialogs recorded by dialogs_, and the files listed by Files().
class Session : public MainWindowTest {
protected:
    // The demo database as B.cip under kKey, with no plain file beside it.
    std::string CipheredDemo(char cipherMark = 'C') {
        const std::string xml = CopyDemo("B");
        const std::string cip = db_.File("B.cip");
        EXPECT_EQ(storage::EncipherFile(xml, cip, kKey, storage::kMinKdfLimits), storage::CipherStatus::kOk);
        fs::remove(xml);
        // The mark is kept in B.par, so it can still be set from the data file's path after that
        // file has been removed.
        SetMark(xml, storage::Mark::Cipher, cipherMark);
        return cip;
    }
    std::string B(const std::string& suffix) const { return db_.File("B" + suffix); }
    // Which of B's files exist, in a fixed order.
    std::string Files() const {
        std::string names;
        for (const char* s : {".par", ".xml", ".xml.bak", ".cip", ".cip.bak"})
            if (Exists(B(s))) names += std::string(names.empty() ? "" : " ") + "B" + s;
        return names;
    }
    // Edits the third field; the save test later searches the same column for what was typed.
    void Type(const QString& text) { TypeInto(Form().FieldRowAt(2).Editor, text); }
};

}  // namespace

TEST_F(Session, OpenPlainShowsTheDatabaseAndBacksUpItsDataFileAtEachOpen) {
    MainWindow& form = Start();
    const std::string xml = CopyDemo("B");
    Open(xml);
    ASSERT_TRUE(form.State().DatabaseOpen);
    ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
    const FileChoice& chooser = dialogs_.FileRequests()[0].Choice;
    EXPECT_EQ(chooser.Title,
              "Chargement base de donn\xE9"
              "es \xE0 ouvrir");
    EXPECT_EQ(chooser.Filter, "*.XML        *.CIP|*.XML;*.CIP|*.XML|*.XML|*.CIP|*.CIP");
    EXPECT_EQ(chooser.InitialFolder, form.State().InstallFolder);
    EXPECT_EQ(form.windowTitle().toStdString(), "  Morvane  V3.4 H                  " + xml);
    EXPECT_EQ(form.State().DataFilePath, xml);
    EXPECT_EQ(ReadBytes(xml + ".bak"), ReadBytes(xml));
    for (int n : {9, 13, 14, 16, 17, 19, 21}) EXPECT_TRUE(form.ToolbarButton(n)->isEnabled()) << n;
    for (QWidget* w : std::initializer_list<QWidget*>{form.columnSearchBox, form.databaseSearchBox,
                                                      form.columnSearchButton, form.databaseSearchButton,
                                                      form.openPicturesButton})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(form.filterModeGroup->isEnabled());
    EXPECT_EQ(form.State().FilterText, "");
    EXPECT_TRUE(MessageTexts().empty());

    // Saved with a change, then opened again: the backup is the file of that open.
    Type("x");
    form.saveButton->click();
    ASSERT_FALSE(form.State().Modified);
    const std::string saved = ReadBytes(xml);
    // A save rewrites the data file but not the backup, which keeps the content from the first
    // open until the next one replaces it.
    EXPECT_NE(ReadBytes(xml + ".bak"), saved);
    Open(xml);
    EXPECT_EQ(ReadBytes(xml + ".bak"), saved);

    form.closeDatabaseButton->click();
    EXPECT_FALSE(form.State().DatabaseOpen);
    EXPECT_EQ(form.windowTitle(), "  Morvane  V3.4 H");
    EXPECT_TRUE(form.FieldRowAt(0).Label->text().isEmpty());
    EXPECT_TRUE(form.FieldRowAt(0).Editor->text().isEmpty());
    EXPECT_TRUE(form.gridModel->headerData(0, Qt::Horizontal).toString().isEmpty());
    EXPECT_EQ(form.gridModel->rowCount(), 0);
    EXPECT_TRUE(form.recordCountBox->text().isEmpty());
    // Buttons 10 and 11 are checked here too, though not after the open.
    for (int n : {9, 10, 11, 13, 14, 16, 17, 19, 21}) EXPECT_FALSE(form.ToolbarButton(n)->isEnabled()) << n;
    EXPECT_FALSE(form.columnSearchBox->isVisible());
    EXPECT_FALSE(form.filterModeGroup->isEnabled());
    EXPECT_EQ(Files(), "B.par B.xml B.xml.bak");
}

TEST_F(Session, RefusedOpensLeaveNoDatabaseAndNoPlaintext) {
    struct Case {
        const char* name;
        std::string key;
        std::string message;
    };
    // Each case is refused for one reason only. The wrong key is well formed and differs from kKey
    // in its last letter; the 16-field case has the right key, so just the version in B.par stops
    // it.
    const Case cases[] = {
        {"wrong key", "Mot2pb", "Mot de passe incorrect !"},
        {"letters only", "abcdef",
         "LA BASE DE DONN\xC9"
         "ES QUE VOUS VOULEZ OUVRIR EST CRYPT\xC9"
         "E. \n\nVous devez saisir la cl\xE9 de "
         "d\xE9"
         "cryptage, longue de 2 \xE0 6 caract\xE9res alphanum\xE9riques.\nAttention: La cl\xE9 est sensible "
         "\xE0 la casse (Majuscules-minuscules)."},
        {"16 fields", kKey,
         "Il s'agit d'une base de donn\xE9"
         "es \xE0 16 champs\n\nUtilisez l'utilitaire \"Morvane_Convert.exe\" "
         "pour\nla convertir en base \xE0 22 champs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cip = CipheredDemo();
        if (std::string(c.name) == "16 fields")
            WriteBytes(B(".par"), "Morvane V2.3" + ReadBytes(B(".par")).substr(12));
        MainWindow& form = Start();
        form.keyBox->setText(QString::fromStdString(c.key));
        Open(cip);
        EXPECT_FALSE(form.State().DatabaseOpen);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
        // Besides leaving no plain file, a refused open makes no backup of the ciphered one.
        EXPECT_EQ(Files(), "B.par B.cip");
        EXPECT_EQ(form.windowTitle(), "  Morvane  V3.4 H");
        EXPECT_EQ(form.gridModel->rowCount(), 0);
        // The window goes before its files are deleted, and the transcript is cleared so that the
        // next case finds its own message at index 0.
        form_.reset();
        for (const char* s : {".par", ".cip"}) fs::remove(B(s));
        dialogs_.ClearTranscript();
    }
}

TEST_F(Session, CipheredOpenThenCloseWithoutSaving) {
    MainWindow& form = Start();
    form.keyBox->setText(kKey);
    Open(CipheredDemo());
    ASSERT_TRUE(form.State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    // The data file path still names B.xml, although no such file is on disk while the database is
    // open.
    EXPECT_EQ(form.State().DataFilePath, B(".xml"));
    EXPECT_EQ(form.gridModel->rowCount(), 36);
    // Yellow fixed cells tell the user that the open database is a ciphered one; the close takes
    // the colour away.
    EXPECT_EQ(form.grid->FixedColor(), QColor(Qt::yellow));
    EXPECT_FALSE(form.retypeButton->isEnabled());
    // Deciphered into memory only: no plain file beside the ciphered one.
    EXPECT_EQ(Files(), "B.par B.cip B.cip.bak");

    form.closeDatabaseButton->click();
    EXPECT_EQ(Files(), "B.par B.cip B.cip.bak");
    EXPECT_NE(form.grid->FixedColor(), QColor(Qt::yellow));
}

// Each kind of save, then a close: the files left, and what was said.
TEST_F(Session, FilesAfterEachKindOfSaveAndClose) {
    // The form at opening and the mark and key at saving are set separately, because the save goes
    // by the latter two. The two file lists differ where the close itself removes files.
    struct Case {
        const char* name;
        bool openCiphered;
        char cipherMarkAtSave;
        const char* keyAtSave;
        const char* filesAfterSave;
        const char* filesAfterClose;
    };
    // When a plain database gets ciphered, the save removes B.xml and its backup, so no readable
    // copy remains. In the opposite direction the save adds B.xml, and B.cip and B.cip.bak go only
    // at the close.
    const Case cases[] = {
        {"plain stays plain", false, ' ', "", "B.par B.xml B.xml.bak", "B.par B.xml B.xml.bak"},
        {"plain gets ciphered", false, 'C', kKey, "B.par B.cip", "B.par B.cip"},
        {"ciphered stays ciphered", true, 'C', kKey, "B.par B.cip B.cip.bak", "B.par B.cip B.cip.bak"},
        {"cipher removed", true, ' ', kKey, "B.par B.xml B.cip B.cip.bak", "B.par B.xml"},
        // Still marked 'C': the ciphered files stay beside the plain one, which is the newer.
        {"ciphered save abandoned", true, 'C', "", "B.par B.xml B.cip B.cip.bak",
         "B.par B.xml B.cip B.cip.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chosen = c.openCiphered ? CipheredDemo() : CopyDemo("B");
        MainWindow& form = Start();
        form.keyBox->setText(kKey);
        Open(chosen);
        ASSERT_TRUE(form.State().DatabaseOpen);
        Type("zz");
        // Set in the parameter file while the database is open: the save has to follow the mark as
        // it stands now, not as it was when the file was opened.
        SetMark(B(".xml"), storage::Mark::Cipher, c.cipherMarkAtSave);
        form.keyBox->setText(c.keyAtSave);
        form.saveButton->click();
        EXPECT_EQ(Files(), c.filesAfterSave);

        const std::vector<std::string> said = MessageTexts();
        if (std::string(c.name) == "plain gets ciphered") {
            // No opening key to compare with: the key must be remembered.
            ASSERT_EQ(said.size(), 1u);
            EXPECT_TRUE(said[0].starts_with("Le m\xF4t de passe utilis\xE9 pour la sauvegarde"));
            EXPECT_TRUE(said[0].ends_with(kKey));
        } else if (std::string(c.name) == "ciphered save abandoned") {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_TRUE(
                said[0].starts_with("LA BASE DE DONN\xC9"
                                    "ES QUE VOUS VOULEZ SAUVEGARDER DOIT"));
            // Without a key the ciphering cannot be done, so Save stays available for another try
            // with the key filled in.
            EXPECT_TRUE(form.saveButton->isEnabled());
        } else {
            EXPECT_TRUE(said.empty()) << said[0];
            EXPECT_FALSE(form.saveButton->isEnabled());
        }

        form.closeDatabaseButton->click();
        EXPECT_EQ(Files(), c.filesAfterClose);
        const bool abandoned = std::string(c.name) == "ciphered save abandoned";
        if (abandoned) {
            // The close says which plain files stay on disk.
            ASSERT_EQ(dialogs_.Messages().size(), said.size() + 1);
            EXPECT_EQ(dialogs_.Messages().back().Kind, MessageKind::Warning);
            EXPECT_NE(dialogs_.Messages().back().Text.find(B(".xml")), std::string::npos);
        } else {
            EXPECT_TRUE(dialogs_.Messages().size() == said.size()) << "a question at close";
        }

        // What was typed is in the database kept, whichever form it took.
        form.keyBox->setText(kKey);
        // Opens the form that holds the latest data: B.cip where there is one, otherwise B.xml.
        // The abandoned save has both, and there B.cip is the older, so B.xml is taken.
        Open(Exists(B(".cip")) && !abandoned ? B(".cip") : B(".xml"));
        ASSERT_TRUE(form.State().DatabaseOpen);
        int typed = 0;
        for (int row = 0; row < form.records.RecordCount(); ++row)
            typed += form.records.DisplayText(row, 2).find("zz") != std::string_view::npos;
        // Exactly one record may hold the text: none would mean the edit was lost, more that it
        // reached other records.
        EXPECT_EQ(typed, 1);

        form_.reset();
        // The cases leave different sets of files, so all five names are tried; removing one that
        // does not exist is not an error.
        for (const char* s : {".par", ".xml", ".xml.bak", ".cip", ".cip.bak"}) fs::remove(B(s));
        dialogs_.ClearTranscript();
    }
}

TEST_F(Session, UnsavedChangesAreAskedAboutBeforeOpeningAnother) {
    MainWindow& form = Start();
    const std::string xml = CopyDemo("B");
    Open(xml);
    Type("zz");
    ASSERT_TRUE(form.State().Modified);

    // The answer is queued before the click because the question is asked and answered while
    // click() runs.
    dialogs_.QueueAnswer(DialogAnswer::Cancel);
    form.openButton->click();
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Text, kForget);
    EXPECT_EQ(dialogs_.Messages()[0].Buttons, MessageButtons::YesCancel);
    EXPECT_EQ(dialogs_.FileRequests().size(), 1u);  // no chooser after Cancel
    EXPECT_TRUE(form.State().DatabaseOpen);
    EXPECT_TRUE(form.State().Modified);
    EXPECT_EQ(form.FieldRowAt(0).Label->text(), "Nom");
    EXPECT_TRUE(form.filterModeGroup->isEnabled());  // a refused close leaves the filter mode usable

    const std::string before = ReadBytes(xml);
    dialogs_.QueueAnswer(DialogAnswer::Yes);
    // The question comes first and the chooser second. The database is closed on Yes, so
    // cancelling the chooser afterwards does not bring it back.
    dialogs_.QueueFileCancel();
    form.openButton->click();
    EXPECT_FALSE(form.State().DatabaseOpen);
    EXPECT_FALSE(form.State().Modified);
    EXPECT_FALSE(form.filterModeGroup->isEnabled());
    EXPECT_EQ(ReadBytes(xml), before);  // the changes were forgotten
}

TEST_F(Session, SavePendingMarkEnablesSaveAndTheSaveConsumesIt) {
    MainWindow& form = Start();
    const std::string xml = CopyDemo("B");
    // Set before the open, which reads the mark: Save becomes available although nothing was typed
    // in this session.
    SetMark(xml, storage::Mark::SavePending, 'S');
    Open(xml);
    EXPECT_EQ(form.State().SavePendingMark, 'S');
    EXPECT_TRUE(form.saveButton->isEnabled());
    form.saveButton->click();
    // Starts as zero, so the blank expected below can only come from the file.
    char mark = 0;
    ASSERT_EQ(storage::ReadMark(B(".par"), storage::Mark::SavePending, mark), storage::FileStatus::Ok);
    EXPECT_EQ(mark, ' ');
    EXPECT_FALSE(form.saveButton->isEnabled());
}

// Cancel must leave both the window and the database as they were. Yes drops the edit, and the
// files are then the same as after a close without saving, with no B.xml.
TEST_F(Session, QuitAsksAboutChangesAndCleansUpTheWorkingFiles) {
    MainWindow& form = Start();
    form.keyBox->setText(kKey);
    Open(CipheredDemo());
    ASSERT_TRUE(form.State().DatabaseOpen);
    Type("zz");

    dialogs_.QueueAnswer(DialogAnswer::Cancel);
    form.quitButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.State().DatabaseOpen);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kForget});

    dialogs_.QueueAnswer(DialogAnswer::Yes);
    form.quitButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.State().DatabaseOpen);
    EXPECT_EQ(Files(), "B.par B.cip B.cip.bak");
}

// A ciphered database given at start with an empty key box: the window asks
// for the key, which lands in the key box for the saves to come.
TEST_F(Session, FileGivenAtStartAsksTheKeyOrNamesAMissingFile) {
    MainWindow& form = Start();
    CipheredDemo();
    dialogs_.QueuePassword(kKey);
    // The parameter file is passed here, not a data file; the open finds B.cip from it and prompts
    // for the key once.
    form.OpenDatabaseFile(B(".par"));
    ASSERT_TRUE(form.State().DatabaseOpen) << (MessageTexts().empty() ? "" : MessageTexts()[0]);
    EXPECT_TRUE(form.State().CipheredOpen);
    EXPECT_EQ(dialogs_.PasswordPrompts().size(), 1u);
    EXPECT_EQ(form.keyBox->text().toStdString(), kKey);
    EXPECT_TRUE(dialogs_.FileRequests().empty());
    // Closed first, so that the missing file below is tried with no database open and its message
    // is the only one recorded.
    ASSERT_TRUE(form.CloseOpenDatabase());

    dialogs_.ClearTranscript();
    form.OpenDatabaseFile(db_.File("Gone.xml"));
    EXPECT_FALSE(form.State().DatabaseOpen);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Le fichier \"" + db_.File("Gone.xml") + "\" est introuvable."});
}

// Qt's own boxes follow the language switch.
TEST_F(Session, LanguageSwitchReachesTheDialogs) {
    MainWindow& form = Start();
    EXPECT_EQ(dialogs_.Language(), 'F');
    form.englishButton->click();
    EXPECT_EQ(dialogs_.Language(), 'E');
    form.frenchButton->click();
    EXPECT_EQ(dialogs_.Language(), 'F');
}

// OpenDatabaseFile takes the path directly, and the window ends up with the same title as after a
// choice in the dialog. CloseOpenDatabase returns true once the database is closed.
TEST_F(Session, CommandLineOpenSkipsTheChooser) {
    MainWindow& form = Start();
    const std::string xml = CopyDemo("B");
    form.OpenDatabaseFile(xml);
    EXPECT_TRUE(form.State().DatabaseOpen);
    EXPECT_TRUE(dialogs_.FileRequests().empty());
    EXPECT_EQ(form.windowTitle().toStdString(), "  Morvane  V3.4 H                  " + xml);
    // The shared close the other commands run.
    EXPECT_TRUE(form.CloseOpenDatabase());
    EXPECT_FALSE(form.State().DatabaseOpen);
}

// morvane-cli as another program, its status and error stream.
struct OtherProgram {
    // The exit code, or -1 if the program did not end by itself, for instance when a signal
    // stopped it.
    int status;
    std::string err;
};

TEST_F(Session, AnOpenDatabaseIsLockedAgainstOtherWritersOnly) {
    MainWindow& form = Start();
    const std::string xml = CopyDemo("B");
    const std::string sheet = db_.File("add.xlsx");
    WriteSheet(sheet, NumberedRows(3));
    // Runs the command through the shell and waits for it. Each run truncates err.txt, so the text
    // returned belongs to that run alone. The messages are asked for in English, while the
    // window's own stay in French.
    const auto run = [this](const std::string& args) {
        const std::string err = db_.File("err.txt");
        const int status = std::system(
            ("'" + BinDir() + "/morvane-cli' --lang en " + args + " >/dev/null 2>'" + err + "'").c_str());
        return OtherProgram{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(err)};
    };
    const std::string append = "append-sheet '" + xml + "' '" + sheet + "'";

    Open(xml);
    ASSERT_TRUE(form.State().DatabaseOpen);
    const std::string before = ReadBytes(xml);
    const OtherProgram refused = run(append);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "The database " + xml + " is in use by another program.\n");
    EXPECT_EQ(ReadBytes(xml), before);
    // Reading is still allowed while the window holds the database; only the append is turned
    // away.
    EXPECT_EQ(run("rows '" + xml + "'").status, 0);

    ASSERT_TRUE(form.CloseOpenDatabase());
    // The very command refused before now succeeds, which shows that the close gave up the lock.
    const OtherProgram appended = run(append);
    EXPECT_EQ(appended.status, 0) << appended.err;

    // And the other way round: a database another program holds does not open.
    const std::string lockFile = "'" + db_.File(".B.lock") + "'";
    // With -o the sleep does not inherit the lock, so killing flock, whose process number $!
    // gives, releases it at once. The loop takes the lock for a moment as long as it is free and
    // ends when that fails. The shell therefore returns only once the holder has it, and the open
    // must follow within the 5 seconds of the sleep.
    const std::string hold = "flock -o " + lockFile + " sleep 5 & echo $! >'" + db_.File("pid") +
                             "'; while flock -n " + lockFile + " true; do sleep 0.05; done";
    ASSERT_EQ(std::system(hold.c_str()), 0);
    // stoi stops at the line break that echo wrote after the number.
    const pid_t holder = std::stoi(ReadBytes(db_.File("pid")));
    dialogs_.ClearTranscript();
    Open(xml);
    ::kill(holder, SIGKILL);
    EXPECT_FALSE(form.State().DatabaseOpen);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"La base " + xml +
                                                       " est utilis\xE9"
                                                       "e par un autre programme."});
}
