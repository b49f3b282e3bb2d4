/*
 * Drives the delete command through its file dialog, warning sound and question, then checks how
 * the four definition commands work with the main window. Dialogs are scripted: a test queues a
 * file name and an answer, runs the command, and reads the recorded requests and messages
 * afterwards. The parameter file beside the chosen file, the sound and the answer can each end a
 * deletion, and the folder is compared as a set of names to show what was removed.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <set>

#include "definition/definition_controller.h"
#include "definition/definition_window_fixture.h"
#include "definition/new_database_window.h"
#include "definition/restructure_window.h"
#include "definition/retype_window.h"
#include "finding/search_controller.h"
#include "platform/ui/radio_group.h"

using namespace morvane;
using morvane::test::ReadBytes;
using morvane::test::WriteBytes;

namespace {

namespace fs = std::filesystem;

// Fills the folder with one database and its possible companions, so that a test can tell which
// names a deletion takes and which it leaves.
class DeleteCommand : public test::DefinitionWindows {
protected:
    // B.xml and B.par as creation makes them, and every other file the folder may hold.
    void MakeFolder() {
        MakeDatabase("B", {{0, "Nom"}, {1, "Ville"}});
        // Each of these files holds its own name as content. MakeDatabase has already written
        // B.xml and B.par, and these six complete the eight names in kAll, so the two lists have
        // to be changed together.
        for (const char* name : {"B.cip", "B.xml.bak", "B.xml.bak2", "B.cip.bak", "B.par.bak", "Other.xml"})
            WriteBytes(db_.File(name), name);
    }
    std::set<std::string> Folder() const {
        const auto names = test::FolderNames(db_.Path());
        return {names.begin(), names.end()};
    }
    const std::set<std::string> kAll = {"B.xml",      "B.par",     "B.cip",     "B.xml.bak",
                                        "B.xml.bak2", "B.cip.bak", "B.par.bak", "Other.xml"};
};

TEST_F(DeleteCommand, OkRemovesExactlyTheDatabaseFilesAfterTheWarningSound) {
    MainWindow& main = Start();
    MakeFolder();
    // The file name and the answer have to be queued first, because the command goes through its
    // dialogs before it returns.
    dialogs_.QueueFileName(db_.File("B.xml"));
    dialogs_.QueueAnswer(DialogAnswer::Ok);
    Commands().DeleteDatabase();

    // Six of the eight files go, among them the backups B.xml.bak, B.xml.bak2 and B.cip.bak.
    // B.par.bak stays although it shares the base name.
    EXPECT_EQ(Folder(), (std::set<std::string>{"B.par.bak", "Other.xml"}));
    ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
    const FileChoice& choice = dialogs_.FileRequests()[0].Choice;
    EXPECT_FALSE(dialogs_.FileRequests()[0].Save);
    EXPECT_EQ(choice.Title, Ansi("Choix de la base de données à détruire"));
    EXPECT_EQ(choice.Filter, "*.XML        *.CIP|*.XML;*.CIP|*.XML|*.XML|*.CIP|*.CIP");
    EXPECT_EQ(choice.InitialFolder, main.State().InstallFolder);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Warning);
    EXPECT_EQ(dialogs_.Messages()[0].Buttons, MessageButtons::OkAbort);
    EXPECT_EQ(dialogs_.Messages()[0].Text, FillIn(Text(TextId::DeleteQuestion, 'F'), db_.File("B.xml")));
    EXPECT_EQ(Commands().MediaPlayer1().FileName(), main.State().InstallFolder + "big-dog-barking.wav");
    EXPECT_TRUE(Commands().MediaPlayer1().IsOpen());
    EXPECT_EQ(main.State().ReadOnlyMark, ' ');
    EXPECT_TRUE(main.isVisible());
}

// The cases share one folder and one window and depend on their order. The second writes the
// protection into B.par, and the third expects the P that the second left in the window's state.
// Run earlier, the third would find a blank.
TEST_F(DeleteCommand, AbortProtectionOrMissingParameterFileLeavesEveryFile) {
    Start('E');
    MakeFolder();
    const std::string par = db_.File("B.par");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* chosen;
        std::vector<DialogAnswer> answers;
        MessageKind kind;
        std::string text;
        char readOnlyMark;
    };
    const Case cases[] = {
        {"abort",
         [] {},
         "B.xml",
         {DialogAnswer::Abort},
         MessageKind::Warning,
         FillIn(Text(TextId::DeleteQuestion, 'E'), db_.File("B.xml")),
         ' '},
        {"protected, chosen as the ciphered file",
         [&] {
             std::string bytes = ReadBytes(par);
             // Byte 13 of the parameter file is the read-only mark.
             bytes[13] = 'P';
             WriteBytes(par, bytes);
         },
         "B.cip",
         {},
         MessageKind::Error,
         "This data base is protected.\n\nPush the button \"Structure DB\" if you want to remove this "
         "protection",
         'P'},
        // The mark of the protected database stays: no parameter file was read.
        {"no parameter file",
         [] {},
         "Other.xml",
         {},
         MessageKind::Plain,
         "Cannot open file :\n\n " + db_.File("Other.par") + "\n\nError 31",
         'P'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        dialogs_.ClearTranscript();
        dialogs_.QueueFileName(db_.File(c.chosen));
        for (DialogAnswer a : c.answers) dialogs_.QueueAnswer(a);
        Commands().DeleteDatabase();
        EXPECT_EQ(Folder(), kAll);
        // A single message means that a protected database or a missing parameter file ends the
        // command with no question asked.
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        EXPECT_EQ(dialogs_.Messages()[0].Kind, c.kind);
        EXPECT_EQ(dialogs_.Messages()[0].Text, c.text);
        EXPECT_EQ(form_->State().ReadOnlyMark, c.readOnlyMark);
    }
}

// The sound is opened before the question, so a bad sound file ends the deletion with one error.
// No answer is queued, since none may be asked for.
TEST_F(DeleteCommand, SoundThatCannotBePlayedEndsTheCommandBeforeTheQuestion) {
    Start();
    MakeFolder();
    const std::string sound = install_.File("big-dog-barking.wav");
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nullopt: no file
        const char* message;
    };
    using namespace std::string_literals;
    // The s suffix keeps the NULs inside the third literal, which gives 12 bytes with a correct
    // RIFF tag but the form type AVI in place of WAVE.
    for (const Case& c :
         {Case{"missing", std::nullopt, "Cannot open the sound file :\n\n "},
          Case{"text", "not a sound at all"s, "The sound file is not a WAVE file :\n\n "},
          Case{"RIFF of another kind", "RIFF\x04\0\0\0AVI "s, "The sound file is not a WAVE file :\n\n "}}) {
        SCOPED_TRACE(c.name);
        // Clears the file left by the round before. Removing one that does not exist is no error.
        fs::remove(sound);
        if (c.bytes) WriteBytes(sound, *c.bytes);
        dialogs_.ClearTranscript();
        dialogs_.QueueFileName(db_.File("B.xml"));
        Commands().DeleteDatabase();
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        EXPECT_EQ(dialogs_.Messages()[0].Kind, MessageKind::Error);
        EXPECT_EQ(dialogs_.Messages()[0].Text,
                  c.message + form_->State().InstallFolder + "big-dog-barking.wav");
        EXPECT_EQ(Folder(), kAll);
    }
}

// The four commands end at once when the user keeps the open database.
TEST_F(DeleteCommand, EveryCommandEndsWhenTheOpenDatabaseIsKept) {
    MainWindow& main = Start();
    MakeFolder();
    int asked = 0;
    // A second controller on the same window, with callbacks of its own: the first abandons a
    // waiting search, the second counts the questions and answers that the open database is kept.
    definition::DefinitionController commands(
        definition::DefinitionControls{main.newDatabaseButton, main.deleteDatabaseButton,
                                       main.restructureButton, main.retypeButton},
        main.Context(), main.RecordView(),
        {[&] { main.Searching().AbandonWaitingSearch(false); },
         [&] {
             ++asked;
             return false;
         }});
    // The state is set by hand to values that a command could disturb, and is checked again after
    // the four calls.
    main.State().DataFilePath = db_.File("B.xml");
    main.filterModeGroup->setEnabled(true);
    main.filterModeGroup->SetItemIndex(1);
    // The methods are called directly because a click on these buttons also reaches the window's
    // own commands, which do not use the callbacks above.
    for (auto command :
         {&definition::DefinitionController::NewDatabase, &definition::DefinitionController::Restructure,
          &definition::DefinitionController::Retype, &definition::DefinitionController::DeleteDatabase})
        (commands.*command)();
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(main.isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{&commands.Creation(), &commands.Restructuring(),
                                                      &commands.Retyping()})
        EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(dialogs_.FileRequests().empty());
    EXPECT_EQ(main.State().DataFilePath, db_.File("B.xml"));
    EXPECT_EQ(main.filterModeGroup->ItemIndex(), 1);
    EXPECT_TRUE(main.filterModeGroup->isEnabled());
    // The search has to be abandoned even though the command goes no further.
    EXPECT_TRUE(main.State().SearchAbandon);
    EXPECT_EQ(Folder(), kAll);
}

TEST_F(DeleteCommand, ToolbarButtonsOpenTheirWindows) {
    MainWindow& main = Start();
    struct Case {
        QToolButton* button;
        QWidget* window;
    };
    // A disabled button ignores click(), and this test opens no database that could enable these
    // two.
    main.restructureButton->setEnabled(true);
    main.retypeButton->setEnabled(true);
    for (const Case& c : {Case{main.newDatabaseButton, &Commands().Creation()},
                          Case{main.restructureButton, &Commands().Restructuring()},
                          Case{main.retypeButton, &Commands().Retyping()}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // Opening hides the main window and closing brings it back, so each round starts from a
        // visible main window.
        c.button->click();
        EXPECT_FALSE(main.isVisible());
        EXPECT_TRUE(c.window->isVisible());
        c.window->close();
        EXPECT_TRUE(main.isVisible());
    }
    // Deletion has no window of its own, so the recorded file request is the proof that the button
    // works.
    dialogs_.QueueFileCancel();
    main.deleteDatabaseButton->click();
    EXPECT_EQ(dialogs_.FileRequests().size(), 1u);
}

TEST_F(DeleteCommand, LanguageSwitchReachesTheDefinitionWindows) {
    MainWindow& main = Start('F');
    NewDatabaseWindow& form2 = Commands().Creation();
    RestructureWindow& form3 = Commands().Restructuring();
    RetypeWindow& form6 = Commands().Retyping();
    struct Expected {
        const char *caption2, *create, *field22, *choice, *protect, *caption6, *validate6;
    };
    const Expected french{"Création d'une nouvelle base de données",
                          "Créer la base",
                          "Champ 22",
                          "Nombre",
                          "Protéger la base   (Lecture seule)",
                          "Modification des types de champ",
                          "Valider"};
    const Expected english{"Create a new database",          "Create database",     "Field 22", "Number",
                           "Protect database   (Read only)", "Modify fields types", "Validate"};
    // Each round checks first and switches afterwards: French as started, English after one
    // switch, French again after two. The three windows are not shown during the test, so they
    // have to follow the language while hidden.
    for (const Expected* e : {&french, &english, &french}) {
        SCOPED_TRACE(e->create);
        EXPECT_EQ(form2.windowTitle(), QString::fromUtf8(e->caption2));
        EXPECT_EQ(form2.createButton->text(), QString::fromUtf8(e->create));
        EXPECT_EQ(form2.findChild<QLabel*>("Label28")->text(), e->field22);
        // Every type choice follows, the last rows as well as the first.
        for (const char* group : {"RadioGroup2", "RadioGroup22"})
            EXPECT_EQ(form2.findChild<RadioGroup*>(group)->ItemText(1), e->choice) << group;
        EXPECT_EQ(form3.readOnlyBox->text(), QString::fromUtf8(e->protect));
        EXPECT_EQ(form3.findChild<QLabel*>("Label45")->text(), e->field22);
        EXPECT_EQ(form6.windowTitle(), QString::fromUtf8(e->caption6));
        EXPECT_EQ(form6.validateButton->text(), e->validate6);
        EXPECT_EQ(form6.findChild<RadioGroup*>("RadioGroup12")->ItemText(1), e->choice);
        main.SwitchLanguage();
    }
}

}  // namespace
