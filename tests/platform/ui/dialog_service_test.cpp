/*
 * Checks a scripted dialog service, the conversion of file filter strings to Qt's form, and the Qt
 * dialog service. With the scripted one, a test queues answers first, then opens boxes and
 * choosers that take them in order, and reads back the log of what was asked. The Qt tests look at
 * application-wide translations and drive a real modal box from a timer, so they need a
 * QApplication to exist before they run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <stdexcept>

#include "platform/ui/file_filter.h"
#include "platform/ui/qt_dialog_service.h"
#include "support/scripted_dialog_service.h"

using namespace morvane;

// Boxes with one button leave the queue alone: were the "yes only" box to take an answer, it would
// get Cancel and shift the later ones. Here "forget?" gets Cancel, "delete?" gets Abort and the
// queue ends empty.
TEST(ScriptedDialogs, SingleButtonBoxesAnswerThemselves_OthersTakeTheQueueInOrder) {
    ScriptedDialogService dialogs;
    dialogs.QueueAnswer(DialogAnswer::Cancel);
    dialogs.QueueAnswer(DialogAnswer::Abort);
    dialogs.ShowMessage("plain");
    EXPECT_EQ(dialogs.Message(MessageKind::Information, "yes only", MessageButtons::Yes), DialogAnswer::Yes);
    EXPECT_EQ(dialogs.Message(MessageKind::Confirmation, "forget?", MessageButtons::YesCancel),
              DialogAnswer::Cancel);
    EXPECT_EQ(dialogs.Message(MessageKind::Warning, "delete?", MessageButtons::OkAbort), DialogAnswer::Abort);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);

    // Boxes that answered themselves are logged too, so the four calls give four entries and
    // "forget?" is at index 2.
    const auto& m = dialogs.Messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].Kind, MessageKind::Plain);
    EXPECT_EQ(m[0].Answer, DialogAnswer::Ok);
    EXPECT_EQ(m[2].Text, "forget?");
    EXPECT_EQ(m[2].Buttons, MessageButtons::YesCancel);
    EXPECT_EQ(m[3].Kind, MessageKind::Warning);
}

// Three ways to fail: nothing queued, a queued answer that the box has no button for, and a
// chooser without a queued file. The first must carry the box's text, which tells which question
// the script forgot. A box that throws is not logged.
TEST(ScriptedDialogs, UnansweredOrImpossibleAnswersFailLoudly) {
    ScriptedDialogService dialogs;
    try {
        dialogs.Message(MessageKind::Confirmation, "Ignorer ces modifications ?", MessageButtons::YesCancel);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("Ignorer ces modifications ?"), std::string::npos) << e.what();
    }
    dialogs.QueueAnswer(DialogAnswer::Abort);
    EXPECT_THROW(dialogs.Message(MessageKind::Confirmation, "q", MessageButtons::OkCancel), std::logic_error);
    EXPECT_THROW(dialogs.OpenFileName({"Data base to be loaded", "", "", "", "", false}), std::logic_error);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(ScriptedDialogs, FileChoosersAndEventsAreRecorded) {
    ScriptedDialogService dialogs;
    dialogs.QueueFileName("/tmp/b.xml");
    dialogs.QueueFileCancel();
    FileChoice choice;
    choice.Title = "Data base to be loaded";
    choice.InitialFolder = "/opt/morvane/";
    // Opening and saving draw on one queue: the first call takes the name, the second the cancel,
    // which comes back as nullopt.
    EXPECT_EQ(dialogs.OpenFileName(choice), std::optional<std::string>("/tmp/b.xml"));
    EXPECT_EQ(dialogs.SaveFileName(choice), std::nullopt);
    ASSERT_EQ(dialogs.FileRequests().size(), 2u);
    EXPECT_FALSE(dialogs.FileRequests()[0].Save);
    EXPECT_TRUE(dialogs.FileRequests()[1].Save);
    EXPECT_EQ(dialogs.FileRequests()[0].Choice.InitialFolder, "/opt/morvane/");

    int clicks = 0;
    // Sleep runs this hook as well as ProcessEvents, hence two clicks, yet ProcessEventsCount
    // counts the direct call alone.
    dialogs.OnProcessEvents = [&] { ++clicks; };
    dialogs.ProcessEvents();
    dialogs.Sleep(100);
    dialogs.Beep(BeepKind::Warning);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(dialogs.ProcessEventsCount(), 1);
    EXPECT_EQ(dialogs.SleptMilliseconds(), 100);
    EXPECT_EQ(dialogs.Beeps(), std::vector<BeepKind>{BeepKind::Warning});
}

TEST(FileFilter, PairsBecomeQtFiltersWithBothCases) {
    struct Case {
        const char* pairs;
        const char* qt;
    };
    // The input alternates label and patterns. Each pattern is given as written, then in the other
    // case, so "*.xml" becomes "*.xml *.XML"; semicolons turn into spaces, and "*.*" into "*". A
    // label without patterns, as in "odd", yields nothing.
    const Case cases[] = {
        {"*.XML        *.CIP|*.XML;*.CIP|*.XML|*.XML|*.CIP|*.CIP",
         "*.XML        *.CIP (*.XML *.xml *.CIP *.cip);;*.XML (*.XML *.xml);;*.CIP (*.CIP *.cip)"},
        {"xml|*.xml", "xml (*.xml *.XML)"},
        {"dBase|*.dbf|*.*|*.*", "dBase (*.dbf *.DBF);;*.* (*)"},
        {"Excel|*.xls", "Excel (*.xls *.XLS)"},
        {"", ""},
        {"odd", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFileFilter(c.pairs), c.qt) << c.pairs;
}

// Standard buttons and choosers speak the interface's language after each switch.
TEST(QtDialogs, QtsOwnTextsFollowTheLanguage) {
    QtDialogService dialogs("Morvane");
    // Lambdas rather than stored strings, because the text has to be looked up again after each
    // switch.
    auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    dialogs.SetLanguage('F');
    EXPECT_EQ(cancel(), QStringLiteral("Annuler"));
    EXPECT_NE(lookIn(), QStringLiteral("Look in:"));
    dialogs.SetLanguage('E');
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
    // Going back to French shows that a language can be taken up again after another has replaced
    // it.
    dialogs.SetLanguage('F');
    EXPECT_EQ(cancel(), QStringLiteral("Annuler"));
}

TEST(QtDialogs, PasswordBoxIsMaskedAndKeepsTheKeyLength) {
    QtDialogService dialogs("Morvane");
    auto answer = [](const QString& typed, bool accept) {
        // AskPassword blocks until its box closes, so the answer is scheduled beforehand and runs
        // inside the box's own event loop. The captures are copies because the timer fires after
        // this lambda has returned.
        QTimer::singleShot(0, [typed, accept] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* edit = box->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            edit->setText(typed);
            if (accept)
                box->accept();
            else
                box->reject();
        });
    };
    // Eight characters typed against a length of 6 give "abcdef".
    answer(QStringLiteral("abcdefgh"), true);
    EXPECT_EQ(dialogs.AskPassword("key :", 6), std::optional<std::string>("abcdef"));
    answer(QStringLiteral("ab12"), false);
    EXPECT_EQ(dialogs.AskPassword("key :", 6), std::nullopt);
}
