/*
 * Runs a database session through opening, editing, saving, closing and quitting on real files in
 * a temporary folder, and checks the outcome, the messages, the session state and the files left
 * behind. Each test builds a World, whose scripted interaction and recording view supply the
 * answers and the key, and write to one shared journal so that the order of calls across both can
 * be checked. Answers, chosen files and keys must be set before the session call that reads them.
 * Failures are provoked on disk: a folder in place of a file, a file removed from a callback, or a
 * limit on file size.
 */
#include "storage/database_session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>

#include "storage/data_file.h"
#include "storage/parameter_file.h"
#include "support/small_database.h"
#include "support/test_files.h"

using namespace morvane;
using namespace morvane::storage;
namespace fs = std::filesystem;

namespace {

// One shared journal of what the view and the interaction were asked to do.
using Journal = std::vector<std::string>;

// Plays the user at the message boxes. The journal gets the text of a box, for checks of order,
// while the shown list keeps its kind and buttons as well.
class ScriptedInteraction : public Interaction {
public:
    explicit ScriptedInteraction(Journal& journal) : journal_(journal) {}

    struct Shown {
        MessageKind kind;
        std::string text;
        MessageButtons buttons;
    };
    // Grows over the whole life of the object, so a test that counts the boxes of a later phase
    // clears it first or counts the earlier ones too.
    std::vector<Shown> shown;
    std::deque<DialogAnswer> answers;  // for questions; a box with OK alone answers OK

    DialogAnswer Message(MessageKind kind, const std::string& text, MessageButtons buttons) override {
        shown.push_back({kind, text, buttons});
        journal_.push_back("Message:" + text);
        // Returns before the queue is looked at, so a plain message does not use up an answer
        // meant for a later question.
        if (buttons == MessageButtons::Ok) return DialogAnswer::Ok;
        if (answers.empty()) {
            // ADD_FAILURE records the failure without leaving the function, which suits one that
            // must return a value. Cancel is then returned, so the session call still ends and the
            // test can report the rest.
            ADD_FAILURE() << "unexpected question: " << text;
            return DialogAnswer::Cancel;
        }
        DialogAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void Beep(BeepKind kind) override {
        // Only the information beep has a name of its own in the journal; another kind shows as
        // "Beep:other".
        journal_.push_back(kind == BeepKind::Information ? "Beep:information" : "Beep:other");
    }
    void ProcessEvents() override { journal_.push_back("ProcessEvents"); }

private:
    // Held by reference, so the journal must outlive this object; World declares it earlier for
    // that reason.
    Journal& journal_;
};

// Plays the window. Values that tests compare are kept in fields, which hold the latest state, and
// most calls also leave a journal entry, which shows when they came.
class RecordingView : public SessionView {
public:
    explicit RecordingView(Journal& journal) : journal_(journal) {}

    // The content of the key box. Tests set it directly, and AskKey overwrites it when the small
    // box is answered.
    std::string key;
    // Returned unchanged by the open dialog; left at nullopt, it means that no file was picked.
    std::optional<std::string> choice;
    std::string dialogTitle, dialogFilter, dialogFolder;
    // Runs inside KeyText, which lets a test change the disk at the very moment the session reads
    // the key.
    std::function<void()> onKeyText;
    // Runs inside CloseMainWindow, so a test can call back into the session while QuitProgram is
    // still on the stack.
    std::function<void()> onCloseMainWindow;
    bool saveEnabled = false, retypeEnabled = false, ciphered = false;
    // Starts at -1, which is no possible count, so a test that reads 2 knows that
    // ShowOpenedDatabase has set it.
    int recordCount = -1;
    std::string caption;
    ParameterSummary laidOut;

    std::string KeyText() override {
        // The hook comes before the return, so it may change the key itself as well. This call
        // leaves no journal entry.
        if (onKeyText) onKeyText();
        return key;
    }
    // The key the small key box answers; nullopt cancels it.
    std::optional<std::string> askedKey;
    std::vector<std::string> keyPrompts;
    bool AskKey(const std::string& prompt) override {
        Log("AskKey");
        // Recorded before the cancel check, so a cancelled box still counts as a prompt.
        keyPrompts.push_back(prompt);
        if (!askedKey) return false;
        // Goes into the same field that KeyText returns, so the session finds the answered key
        // when it next reads the key box.
        key = *askedKey;
        return true;
    }
    std::optional<std::string> ChooseDatabaseToOpen(const std::string& title, const std::string& filter,
                                                    const std::string& folder) override {
        Log("Choose");
        dialogTitle = title;
        dialogFilter = filter;
        dialogFolder = folder;
        return choice;
    }
    void SetBusyCursor(bool busy) override { Log(busy ? "Busy" : "NotBusy"); }
    void HideSearchContinuation(bool show) override {
        Log(show ? "HideSearchNext+ShowSearch" : "HideSearchNext");
    }
    void PrepareForClose() override { Log("PrepareForClose"); }
    void ResetAfterClose() override { Log("ResetAfterClose"); }
    void SetCaption(const std::string& text, const std::string& path) override {
        caption = text;
        // Puts the path in place of the first "%s", whose length is the 2 in the replace below.
        // For example "A %s" with "/d/B.xml" gives "A /d/B.xml". With an empty path the text stays
        // as it came.
        if (const auto at = caption.find("%s"); at != std::string::npos && !path.empty())
            caption.replace(at, 2, path);
        Log("Caption:" + caption);
    }
    void SetGridFixedColour(bool yellow) override {
        ciphered = yellow;
        Log(yellow ? "Grid:yellow" : "Grid:face");
    }
    void EnableSave(bool on) override {
        saveEnabled = on;
        Log(on ? "Save:on" : "Save:off");
    }
    void EnableSaveWidths(bool on) override { Log(on ? "Widths:on" : "Widths:off"); }
    void EnableRetype(bool on) override {
        retypeEnabled = on;
        Log(on ? "Retype:on" : "Retype:off");
    }
    // Only logged: recordCount keeps the value that ShowOpenedDatabase gave it.
    void ShowRecordCount(int n) override { Log("Count:" + std::to_string(n)); }
    // Takes what the window would show, as the window does.
    void ShowOpenedDatabase(const OpenedDatabase& opened) override {
        SetGridFixedColour(opened.ciphered);
        SetCaption(opened.caption, opened.dataFilePath);
        laidOut = opened.parameters;
        saveEnabled = opened.saveEnabled;
        retypeEnabled = opened.retypeEnabled;
        recordCount = opened.recordCount;
        Log("ShowOpenedDatabase");
    }
    void CloseMainWindow() override {
        // Logged before the hook runs, so whatever the hook makes the session do appears after
        // this entry.
        Log("CloseMainWindow");
        if (onCloseMainWindow) onCloseMainWindow();
    }

private:
    void Log(std::string s) { journal_.push_back(std::move(s)); }
    Journal& journal_;
};

// True when every item appears in the journal, in this order.
::testing::AssertionResult InOrder(const Journal& journal, const std::vector<std::string>& items) {
    std::size_t at = 0;
    for (const std::string& item : items) {
        while (at < journal.size() && journal[at] != item) ++at;
        // The end was reached without a match, so the whole journal goes into the failure text to
        // show what happened instead.
        if (at == journal.size()) {
            std::string all;
            for (const auto& j : journal) all += "\n  " + j;
            return ::testing::AssertionFailure()
                   << "missing or out of order: " << item << "\njournal:" << all;
        }
        // Steps past the match, so an item listed twice needs two entries in the journal.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The lowest key derivation limits keep the many ciphered cases quick. World::Cipher and the
// session are both given them, whereas DecipherToMemory is called with none.
const KdfLimits kFast = kMinKdfLimits;

// A database "B" of two records in a folder of its own, with a session on it.
struct World {
    World() {
        // The rows are deliberately not in alphabetical order: once opened and indexed, "Dupont"
        // is record 0 and "Martin" record 1, which tells sorting apart from file order.
        WriteData(xml, {{"Martin", "Alice"}, {"Dupont", "Jean"}});
        // Selects the English messages that most tests compare word for word; one test switches to
        // 'F' for the French text.
        state.LanguageFlag = 'E';
        state.InstallFolder = dir.Path().string() + "/";
        // The same key as the default of Cipher(), so a ciphered database opens without the test
        // typing anything.
        view.key = "ab12";
    }

    // F01 and F02 of each row; the parameter file is kept once made.
    static void WriteData(const std::string& xml,
                          const std::vector<std::pair<std::string, std::string>>& rows) {
        std::vector<RowValues> values;
        for (const auto& [f01, f02] : rows) values.push_back(test::Row({{0, f01}, {1, f02}}));
        // WriteDatabase takes the path without its extension, so the four characters of ".xml" are
        // cut: "/d/B.xml" becomes "/d/B". Field numbers count from 0, so 0 is F01 and 1 is F02.
        test::WriteDatabase(xml.substr(0, xml.size() - 4), {}, values);
    }

    // Stores the database ciphered, as a ciphered save leaves it.
    void Cipher(const std::string& key = "ab12") {
        // On failure ASSERT_EQ leaves this function at once, so the plain file is removed only
        // after its ciphered form has been written.
        ASSERT_EQ(EncipherFile(xml, cip, key, kFast), CipherStatus::kOk);
        fs::remove(xml);
    }

    // Names in the folder, with the bytes of each file ("<dir>" for a folder);
    // the lock every open takes is left out.
    std::map<std::string, std::string> Files() const {
        // A map orders the entries by name, so two snapshots compare equal whatever order the
        // folder is listed in.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            if (e.path().filename() != ".B.lock")
                files[e.path().filename().string()] =
                    e.is_directory() ? "<dir>" : test::ReadBytes(e.path().string());
        return files;
    }
    // Names alone, for the tests in which the content of some files is meant to change. The
    // expected lists are written in alphabetical order.
    std::vector<std::string> Names() const { return test::FolderNames(dir.Path()); }

    // Changes F01 of the first record in index order. On the default rows Edit("Zola") turns
    // "Dupont" into "Zola", which then sorts after "Martin", so the edited record is found at
    // position 1 afterwards.
    void Edit(const std::string& f01) {
        data.First();
        data.Edit();
        data.SetFieldText(0, f01);
        data.Post();
        // Tells the session about the change after the record has been posted; this is what the
        // tests rely on for the Modified flag and the Save button.
        session.MarkModified();
    }

    // The records of a ciphered file, read back with key.
    std::string Deciphered(const std::string& key) const {
        std::string plain;
        // Returns a marker instead of failing, so a test can expect that a key no longer opens the
        // file. The marker holds no field text, so a search for a record in it fails too.
        if (DecipherToMemory(cip, key, plain) != CipherStatus::kOk) return "<cannot decipher>";
        return plain;
    }

    // The order of these members matters, as they are built from top to bottom: the paths need the
    // folder, the two fakes need the journal, and the session needs everything above it.
    // Destruction runs the other way, so the session goes first and the folder last. The
    // constructor body writes the files once the session already exists.
    test::TempDir dir;
    std::string par = dir.File("B.par"), xml = dir.File("B.xml"), cip = dir.File("B.cip");
    Journal journal;
    SessionState state;
    dataset::Dataset data;
    ScriptedInteraction io{journal};
    RecordingView view{journal};
    DatabaseSession session{state, data, io, view, kFast};
};

// The state that a normal close and a failed open must both leave, so that nothing of the database
// lingers for the next open.
void ExpectClosed(const World& w) {
    EXPECT_FALSE(w.state.DatabaseOpen);
    EXPECT_FALSE(w.data.Active());
    EXPECT_EQ(w.state.DataFilePath, "");
    EXPECT_EQ(w.state.DecipheredPath, "");
    EXPECT_FALSE(w.state.CipheredOpen);
}

TEST(DatabaseSession, OpenPlainLaysTheViewOutInOrderAndBacksTheFileUp) {
    World w;
    // Set to false first, so that finding it true later proves that the open itself raised it.
    w.state.SearchAbandon = false;
    w.view.choice = w.xml;
    ASSERT_EQ(w.session.OpenDatabase(), OpenOutcome::kOpened);

    EXPECT_EQ(w.view.dialogTitle, "Data base to be loaded");
    // Filter entries are pairs of a label and a pattern split by bars, so the first choice lists
    // both extensions at once.
    EXPECT_EQ(w.view.dialogFilter, "*.XML        *.CIP|*.XML;*.CIP|*.XML|*.XML|*.CIP|*.CIP");
    EXPECT_EQ(w.view.dialogFolder, w.state.InstallFolder);
    EXPECT_TRUE(
        InOrder(w.journal,
                {"HideSearchNext", "ProcessEvents", "PrepareForClose", "Choose", "Beep:information",
                 "Grid:face", "Caption:  Morvane  V3.4 H                  " + w.xml, "ShowOpenedDatabase"}));
    // Nothing has been edited yet, so there is nothing to save; retyping is on offer because the
    // file is plain and carries no read-only mark.
    EXPECT_FALSE(w.view.saveEnabled);
    EXPECT_TRUE(w.view.retypeEnabled);
    EXPECT_EQ(w.view.recordCount, 2);
    EXPECT_TRUE(w.io.shown.empty());
    EXPECT_TRUE(w.state.SearchAbandon);
    EXPECT_TRUE(w.state.DatabaseOpen);
    EXPECT_EQ(w.state.OpenedPath, w.xml);
    EXPECT_EQ(w.state.DataFilePath, w.xml);
    EXPECT_EQ(w.state.ParameterFilePath, w.par);
    EXPECT_EQ(w.state.DecipheredPath, "");
    EXPECT_EQ(w.state.FilterText, "");
    EXPECT_EQ(w.state.RecordCount, 2);
    EXPECT_EQ(w.state.ReadOnlyMark, ' ');
    EXPECT_EQ(w.view.laidOut.identifier, "Morvane V2.7");
    // This index is why "Dupont", written as the second row, is read back as record 0 on the next
    // line.
    EXPECT_EQ(w.data.IndexFieldNames(), "F01;F02");
    EXPECT_EQ(w.data.DisplayText(0, 0), "Dupont");
    EXPECT_EQ(test::ReadBytes(w.xml + ".bak"), test::ReadBytes(w.xml));

    // Every open takes the backup again, from the file as it is then.
    ASSERT_TRUE(w.session.CloseDatabase());
    // One row instead of two, written while the database is closed. A backup or a record count
    // left over from the first open would therefore show.
    World::WriteData(w.xml, {{"Zola", "Emile"}});
    ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
    EXPECT_EQ(w.state.RecordCount, 1);
    EXPECT_EQ(test::ReadBytes(w.xml + ".bak"), test::ReadBytes(w.xml));
}

TEST(DatabaseSession, CipheredOpenDeciphersIntoMemoryOnly) {
    World w;
    w.Cipher();
    // A plain file of that name is not the session's: never written nor removed.
    test::WriteBytes(w.xml, "the user's own notes");
    // An export's temporary that a killed run left goes at the open.
    test::WriteBytes(w.dir.File("B.txt.~Ab12Cd34"), "Dupont|Jean");
    // Dated back by a minute, as a file left by an earlier run would be. It must be gone from the
    // list of names checked further down.
    fs::last_write_time(w.dir.File("B.txt.~Ab12Cd34"),
                        fs::file_time_type::clock::now() - std::chrono::minutes(1));
    w.view.choice = w.cip;
    ASSERT_EQ(w.session.OpenDatabase(), OpenOutcome::kOpened);

    EXPECT_TRUE(w.state.CipheredOpen);
    // This is the name that the plain form would have, not a file the session wrote: the notes
    // stored under that name are compared below, after the open and again after the close.
    EXPECT_EQ(w.state.DecipheredPath, w.xml);
    EXPECT_EQ(w.state.OpenedPath, w.xml);
    EXPECT_EQ(w.state.DataFilePath, w.xml);
    EXPECT_EQ(w.state.OpenKeyCheck, ComputeKeyCheck("ab12").value);
    EXPECT_EQ(w.state.RecordCount, 2);
    EXPECT_TRUE(w.view.ciphered);
    // Retyping is off for a database opened from its ciphered file, unlike the plain open in the
    // test before.
    EXPECT_FALSE(w.view.retypeEnabled);
    EXPECT_TRUE(InOrder(w.journal, {"Busy", "NotBusy", "Grid:yellow", "ShowOpenedDatabase"}));
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par", "B.xml"}));
    // The backup of a ciphered database is a copy of the ciphered file, so the open leaves no
    // plain text on disk through it either.
    EXPECT_EQ(test::ReadBytes(w.cip + ".bak"), test::ReadBytes(w.cip));
    EXPECT_EQ(test::ReadBytes(w.xml), "the user's own notes");
    EXPECT_EQ(w.data.DisplayText(0, 0), "Dupont");

    ASSERT_TRUE(w.session.CloseDatabase());
    ExpectClosed(w);
    // The caption without a path, as the closed state has no file to name.
    EXPECT_EQ(w.view.caption, "  Morvane  V3.4 H");
    EXPECT_FALSE(w.view.ciphered);
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par", "B.xml"}));
    EXPECT_EQ(test::ReadBytes(w.xml), "the user's own notes");
}

// Each row of the table damages a new World in its own way and names the file to open. The open
// must then give the listed outcome, show exactly one box with OK alone, end in the closed state
// and leave the folder byte for byte as it was, with no backup added.
TEST(DatabaseSession, FailedOpensShowTheirMessageAndLeaveTheFilesAsTheyWere) {
    struct Case {
        const char* name;
        std::function<std::string(World&)> prepare;  // returns the chosen file
        const char* key;
        OpenOutcome outcome;
        MessageKind kind;
        // A function rather than a string, because several messages contain the path of the
        // temporary folder, which is not known until the World exists.
        std::function<std::string(const World&)> message;
    };
    // Wraps a constant text in the form the table wants. The text is captured by value, since the
    // function is called long after the argument has gone.
    auto fixed = [](std::string text) { return [text](const World&) { return text; }; };
    // Makes a prepare step that ciphers the bytes it is given, whatever they are. The open then
    // succeeds in deciphering them and fails only on what they contain.
    auto ciphered = [](std::string plainBytes) {
        return [plainBytes](World& w) {
            test::WriteBytes(w.xml, plainBytes);
            w.Cipher();
            return w.cip;
        };
    };
    // Shared by a wrong key and by a ciphered file whose length was changed: the user gets the
    // same message in both cases.
    const std::string wrong = "Wrong password !";
    const Case cases[] = {
        {"missing parameter file",
         [](World& w) {
             fs::remove(w.par);
             return w.xml;
         },
         "", OpenOutcome::kParameterMissing, MessageKind::Error, fixed("The PAR file cannot be found")},
        {"16-field database",
         [](World& w) {
             std::string bytes = test::ReadBytes(w.par);
             // The identifier is the first 12 bytes of the parameter file, and the replacement is
             // 12 characters too, so the file keeps its length and only the version differs.
             bytes.replace(0, 12, "Morvane V2.3");
             test::WriteBytes(w.par, bytes);
             return w.xml;
         },
         "", OpenOutcome::kSixteenFields, MessageKind::Error,
         fixed("This is a 16 fields database\n\nUse the \"Morvane_Convert.exe\" utility\nto convert it into "
               "a 22 "
               "fields database")},
        {"parameter file shorter than the template",
         [](World& w) {
             // The first 1000 bytes still hold the identifier, so it is the missing length that
             // stops this open and not an unknown version.
             test::WriteBytes(w.par, test::ReadBytes(w.par).substr(0, 1000));
             return w.xml;
         },
         "", OpenOutcome::kParameterDamaged, MessageKind::Error,
         [](const World& w) {
             return "The parameter file\n\"" + w.par +
                    "\"\nis damaged: it is shorter than a Morvane parameter file.\n\nThe database is not "
                    "opened.";
         }},
        {"not a data file",
         [](World& w) {
             // Well-formed XML, but without the elements of a data file, so being readable as XML
             // is not enough.
             test::WriteBytes(w.xml, "<?xml version=\"1.0\"?>\n<nothing/>");
             return w.xml;
         },
         "", OpenOutcome::kIncorrectlyFormatted, MessageKind::Error,
         [](const World& w) { return "The database\n\"" + w.xml + "\"\nis incorrectly formatted."; }},
        {"upper-case .CIP is loaded as it is",
         [](World& w) {
             w.Cipher();
             // The key is the right one, yet the outcome is a format error: with the extension in
             // capitals the bytes are not deciphered but read as a data file, which they are not.
             fs::rename(w.cip, w.dir.File("B.CIP"));
             return w.dir.File("B.CIP");
         },
         "ab12", OpenOutcome::kIncorrectlyFormatted, MessageKind::Error,
         [](const World& w) {
             return "The database\n\"" + w.dir.File("B.CIP") + "\"\nis incorrectly formatted.";
         }},
        {"key of letters only",
         [](World& w) {
             // Six characters fit the length named in the message, but the key is refused for its
             // form, with kKeyInvalid, before the question of a wrong key arises.
             w.Cipher();
             return w.cip;
         },
         "abcdef", OpenOutcome::kKeyInvalid, MessageKind::Error,
         fixed("THE DATA BASE THAT YOU WANT TO OPEN IS CIPHERED. \n\nYou must enter the unciphering key, 2 "
               "to 6 "
               "alphanumeric characters long.\nWarning : This password is case sensitive.")},
        {"empty key box",
         [](World& w) {
             // With OpenDatabase an empty key box is reported as an invalid key. OpenGivenFile,
             // tested further down, asks for the key instead.
             w.Cipher();
             return w.cip;
         },
         "", OpenOutcome::kKeyInvalid, MessageKind::Error,
         fixed("THE DATA BASE THAT YOU WANT TO OPEN IS CIPHERED. \n\nYou must enter the unciphering key, 2 "
               "to 6 "
               "alphanumeric characters long.\nWarning : This password is case sensitive.")},
        {"key differing in the case of one letter",
         [](World& w) {
             // A key of valid form that differs from "ab12" in one capital, so it gets as far as
             // deciphering and is then found wrong.
             w.Cipher();
             return w.cip;
         },
         "aB12", OpenOutcome::kWrongKey, MessageKind::Error, fixed(wrong)},
        {"ciphered file cut by one byte",
         [](World& w) {
             w.Cipher();
             // The key is right here, but losing a single byte is enough for the file to be
             // refused as a whole; the next case adds one byte with the same result.
             std::string b = test::ReadBytes(w.cip);
             b.pop_back();
             test::WriteBytes(w.cip, b);
             return w.cip;
         },
         "ab12", OpenOutcome::kWrongKey, MessageKind::Error, fixed(wrong)},
        {"ciphered file extended by one byte",
         [](World& w) {
             w.Cipher();
             test::WriteBytes(w.cip, test::ReadBytes(w.cip) + "x");
             return w.cip;
         },
         "ab12", OpenOutcome::kWrongKey, MessageKind::Error, fixed(wrong)},
        {"deciphers to something that is no data file", ciphered("Dear diary, nothing here is XML."), "ab12",
         OpenOutcome::kDecipheredNotDataFile, MessageKind::Error,
         fixed(
             "The ciphered file opens with this key, but what it holds is not a Morvane data file.\nNo file "
             "has been changed.")},
        {"deciphers to no data file, beside an earlier plain copy",
         [](World& w) {
             test::WriteBytes(w.xml, "\nnot a data file");
             w.Cipher();
             // Written after Cipher(), which removes the file of that name. The comparison of the
             // folder at the end then proves that the failed open has left this copy alone.
             test::WriteBytes(w.xml, "an earlier plain copy, kept");
             return w.cip;
         },
         "ab12", OpenOutcome::kDecipheredNotDataFile, MessageKind::Error,
         fixed(
             "The ciphered file opens with this key, but what it holds is not a Morvane data file.\nNo file "
             "has been changed.")},
        {"deciphers to a damaged data file",
         ciphered("<?xml version=\"1.0\"?><DATAPACKET><ROWDATA><ROW F01="), "ab12",
         OpenOutcome::kIncorrectlyFormatted, MessageKind::Error,
         [](const World& w) { return "The database\n\"" + w.xml + "\"\nis incorrectly formatted."; }},
        {"ciphered file unreadable",
         [](World& w) {
             // The plain file goes and a folder takes the name of the ciphered one. Reading a
             // folder as a file fails whatever rights the user has, so the case does not depend on
             // who runs the tests.
             fs::remove(w.xml);
             fs::create_directory(w.cip);
             return w.cip;
         },
         "ab12", OpenOutcome::kCipheredUnreadable, MessageKind::Plain, fixed("Open error n\xB0 002 bis")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder, state and journal for each case, so no case can inherit files or messages
        // from the one before.
        World w;
        const std::string chosen = c.prepare(w);
        w.view.key = c.key;
        // Taken after the case has done its damage and before the open, so a difference later can
        // only come from the session.
        const auto before = w.Files();
        EXPECT_EQ(w.session.OpenDatabase(chosen), c.outcome);
        // A fatal check, because the lines below index the first message.
        ASSERT_EQ(w.io.shown.size(), 1u);
        EXPECT_EQ(w.io.shown[0].kind, c.kind);
        EXPECT_EQ(w.io.shown[0].text, c.message(w));
        EXPECT_EQ(w.io.shown[0].buttons, MessageButtons::Ok);
        ExpectClosed(w);
        EXPECT_FALSE(w.view.ciphered);
        EXPECT_EQ(w.Files(), before);
    }
}

// A file given at start: a ".par" stands for its database, a missing file is
// named, and a ".cip" with an empty key box asks for the key before the open.
TEST(DatabaseSession, FileGivenAtStart) {
    struct Case {
        const char* name;
        // Cipher() removes B.xml, so a given "B.par" must then lead to the ciphered file.
        bool ciphered;       // only B.cip is on disk
        const char* given;   // file name in the folder
        const char* keyBox;  // what the key box holds
        // What the small key box answers; nullopt cancels it, which must end the open without a
        // message.
        std::optional<std::string> asked;
        OpenOutcome outcome;
        const char* opened;  // the file the database came from
        // Zero where the key is already typed or not needed, so the table also catches a prompt
        // too many.
        int keyPrompts;
        const char* message;  // the one message shown, "%s" for the given or derived path
    };
    const Case cases[] = {
        {"plain data file", false, "B.xml", "", std::nullopt, OpenOutcome::kOpened, "B.xml", 0, nullptr},
        {"parameter file of a plain database", false, "B.par", "", std::nullopt, OpenOutcome::kOpened,
         "B.xml", 0, nullptr},
        {"parameter file of a ciphered one, key asked", true, "B.par", "", "ab12", OpenOutcome::kOpened,
         "B.cip", 1, nullptr},
        {"ciphered file with the key already typed", true, "B.cip", "ab12", std::nullopt,
         OpenOutcome::kOpened, "B.cip", 0, nullptr},
        {"key box cancelled", true, "B.cip", "", std::nullopt, OpenOutcome::kCancelled, "", 1, nullptr},
        {"wrong key typed in the box", true, "B.cip", "", "zz99", OpenOutcome::kWrongKey, "", 1,
         "Wrong password !"},
        {"missing data file", false, "Other.xml", "", std::nullopt, OpenOutcome::kNoSuchFile, "", 0,
         "The file \"%s\" cannot be found."},
        {"parameter file without a database", false, "Other.par", "", std::nullopt, OpenOutcome::kNoSuchFile,
         "", 0, "The file \"%s\" cannot be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        if (c.ciphered) w.Cipher();
        w.view.key = c.keyBox;
        w.view.askedKey = c.asked;
        const std::string given = w.dir.File(c.given);
        EXPECT_EQ(w.session.OpenGivenFile(given), c.outcome);
        EXPECT_EQ(w.view.keyPrompts.size(), static_cast<std::size_t>(c.keyPrompts));
        if (c.keyPrompts > 0) {
            // Read only when a prompt was expected, since the list is empty otherwise.
            EXPECT_EQ(w.view.keyPrompts[0], "This database is ciphered.\n\nEnter its unciphering key :");
        }
        if (c.message) {
            std::string expected = c.message;
            std::string named = given;
            // A parameter file is reported under the name of the database it belongs to: the last
            // three letters are swapped, so "Other.par" is named as "Other.xml".
            if (named.ends_with(".par")) named = named.substr(0, named.size() - 3) + "xml";
            if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, named);
            ASSERT_EQ(w.io.shown.size(), 1u);
            EXPECT_EQ(w.io.shown[0].text, expected);
        } else {
            EXPECT_TRUE(w.io.shown.empty());
        }
        EXPECT_EQ(w.state.DatabaseOpen, c.outcome == OpenOutcome::kOpened);
        if (c.outcome == OpenOutcome::kOpened) {
            // The name of the source file decides which flag is expected: "B.cip" means a ciphered
            // open and "B.xml" a plain one. The field is consulted only for cases that open.
            EXPECT_EQ(w.state.CipheredOpen, std::string(c.opened) == "B.cip");
            EXPECT_EQ(w.data.RecordCount(), 2);
        }
    }
}

TEST(DatabaseSession, ParameterFileGoneAfterTheFirstCheckClosesEverythingAgain) {
    World w;
    w.Cipher();
    // The key is read between the first look at the parameter file and the second.
    w.view.onKeyText = [&] { fs::remove(w.par); };
    // The outcome and the message differ from those of a file missing at the first look, which
    // shows that the open got past that check and failed at the second.
    EXPECT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kNotMorvaneDatabase);
    ASSERT_EQ(w.io.shown.size(), 1u);
    EXPECT_EQ(w.io.shown[0].text, "This is not a Morvane database");
    ExpectClosed(w);
    EXPECT_EQ(w.view.caption, "  Morvane  V3.4 H");
    // Unlike the failures in the table above, this one comes after the backup was taken, so
    // "B.cip.bak" stays.
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak"}));
}

TEST(DatabaseSession, UnreadableParameterFileIsReportedAndTheOpenGoesOn) {
    World w;
    fs::remove(w.par);
    fs::create_directory(w.par);  // opens, but every read fails
    EXPECT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
    // Two separate reads of the parameter file fail, and each is reported with its own number.
    // Neither stops the open, which still ends in kOpened.
    ASSERT_EQ(w.io.shown.size(), 2u);
    EXPECT_EQ(w.io.shown[0].text, "Read error on file :\n\n " + w.par + "\n\nError 30b six");
    EXPECT_EQ(w.io.shown[1].text, "Read error on file :\n\n " + w.par + "\n\nError 30b");
    EXPECT_EQ(w.io.shown[1].kind, MessageKind::Plain);
    EXPECT_TRUE(w.state.DatabaseOpen);
}

TEST(DatabaseSession, UnsavedChangesAreForgottenOnlyOnYes) {
    World w;
    w.state.LanguageFlag = 'F';
    ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
    w.Edit("Zola");
    EXPECT_TRUE(w.view.saveEnabled);
    // Retyping is withdrawn as long as there are unsaved changes, although the file is plain.
    EXPECT_FALSE(w.view.retypeEnabled);

    w.io.answers = {DialogAnswer::Cancel};
    // A valid choice is already waiting, so an open that ignored the Cancel would go through and
    // be noticed.
    w.view.choice = w.xml;
    // Cleared so that the check for "Choose" below concerns this second open alone.
    w.journal.clear();
    EXPECT_EQ(w.session.OpenDatabase(), OpenOutcome::kCancelled);
    ASSERT_EQ(w.io.shown.size(), 1u);
    EXPECT_EQ(w.io.shown[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(w.io.shown[0].buttons, MessageButtons::YesCancel);
    // The texts use one byte per accented letter, \xE9 being the e with an acute accent. The
    // literal is split after the second one because a hex escape takes in all the hex digits that
    // follow: "\xE9es" would read the next e as part of the number.
    EXPECT_EQ(w.io.shown[0].text,
              "Les modifications n'ont pas \xE9t\xE9 sauvegard\xE9"
              "es\nIgnorer ces modifications ?");
    // The question comes before the file dialog, so after Cancel the user is not asked to pick a
    // file.
    EXPECT_FALSE(InOrder(w.journal, {"Choose"}));
    EXPECT_TRUE(w.state.DatabaseOpen);
    EXPECT_TRUE(w.state.Modified);
    // The edit is still in memory, at position 1 because "Zola" sorts after "Martin".
    EXPECT_EQ(w.data.DisplayText(1, 0), "Zola");

    // Quitting asks the same; Cancel keeps the program running.
    w.io.answers = {DialogAnswer::Cancel};
    EXPECT_FALSE(w.session.CloseAtQuit());
    EXPECT_TRUE(w.state.DatabaseOpen);

    w.io.answers = {DialogAnswer::Yes};
    EXPECT_EQ(w.session.OpenDatabase(), OpenOutcome::kOpened);
    EXPECT_FALSE(w.state.Modified);
    // The same file was loaded again, so the forgotten edit is gone and "Martin" is back at
    // position 1.
    EXPECT_EQ(w.data.DisplayText(1, 0), "Martin");
}

TEST(DatabaseSession, QuitClosesTheWindowWhoseCloseRemovesTheWorkingFiles) {
    World w;
    w.Cipher();
    ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
    w.Edit("Zola");
    bool closed = false;
    // The window's closing calls CloseAtQuit, and this happens while QuitProgram is still running.
    // The question about unsaved changes therefore appears after "CloseMainWindow" in the journal.
    w.view.onCloseMainWindow = [&] { closed = w.session.CloseAtQuit(); };
    w.io.answers = {DialogAnswer::Yes};
    w.state.SearchAbandon = false;
    w.session.QuitProgram();
    EXPECT_TRUE(w.state.SearchAbandon);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(InOrder(w.journal, {"HideSearchNext", "ProcessEvents", "CloseMainWindow",
                                    "Message:Modifications not "
                                    "saved\nForget modifications ?",
                                    "Widths:off", "Caption:  Morvane  V3.4 H", "Grid:face"}));
    EXPECT_FALSE(w.state.DatabaseOpen);
    EXPECT_EQ(w.state.DecipheredPath, "");
    // The forgotten edit leaves no plain file behind, and the ciphered file and its backup remain.
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par"}));
}

TEST(DatabaseSession, PlainSaveKeepsTheOpeningBackupAndConsumesTheSavePendingMark) {
    World w;
    // Both marks are written before the open, which has to load them into the state.
    ASSERT_EQ(WriteMark(w.par, Mark::SavePending, 'S'), FileStatus::Ok);
    ASSERT_EQ(WriteMark(w.par, Mark::ReadOnly, 'P'), FileStatus::Ok);
    ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
    EXPECT_EQ(w.state.ReadOnlyMark, 'P');
    EXPECT_EQ(w.state.SavePendingMark, 'S');
    // Nothing has been edited yet: the pending mark alone is enough to offer the save.
    EXPECT_TRUE(w.view.saveEnabled);
    EXPECT_FALSE(w.view.retypeEnabled);
    // Read after the open and before the save. The backup must still equal these bytes afterwards,
    // which shows that a save does not renew it.
    const std::string atOpen = test::ReadBytes(w.xml);

    w.Edit("Zola");
    EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedPlain);
    EXPECT_TRUE(w.io.shown.empty());
    EXPECT_FALSE(w.state.Modified);
    EXPECT_TRUE(w.state.SaveDone);
    EXPECT_FALSE(w.state.CipheredSaveDone);
    EXPECT_FALSE(w.view.saveEnabled);
    EXPECT_FALSE(w.view.retypeEnabled);  // still read-only
    EXPECT_NE(test::ReadBytes(w.xml).find("F01=\"Zola\""), std::string::npos);
    EXPECT_EQ(test::ReadBytes(w.xml + ".bak"), atOpen);
    // Starts at 0, so the blank found below must have come from the file.
    char mark = 0;
    ASSERT_EQ(ReadMark(w.par, Mark::SavePending, mark), FileStatus::Ok);
    EXPECT_EQ(mark, ' ');

    ASSERT_TRUE(w.session.CloseDatabase());
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.par", "B.xml", "B.xml.bak"}));
}

TEST(DatabaseSession, CipheredSaveReplacesThePlainFiles) {
    // Opened ciphered and saved with the same key: no warning, nothing plain left.
    {
        World w;
        w.Cipher();
        ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
        // Written to the parameter file behind the session's back, after the open. The save still
        // ciphers, so it must look at the file itself and not rely on what was loaded.
        ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
        w.Edit("Zola");
        EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedCiphered);
        // The key at the save is the one used at the open, so there is no reminder to memorize a
        // new one.
        EXPECT_TRUE(w.io.shown.empty());
        EXPECT_TRUE(w.state.CipheredSaveDone);
        EXPECT_FALSE(w.state.Modified);
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par"}));
        EXPECT_NE(w.Deciphered("ab12").find("F01=\"Zola\""), std::string::npos);
        ASSERT_TRUE(w.session.CloseDatabase());
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par"}));
    }
    // Opened plain with the cipher mark: ciphered at this save, with the
    // reminder to keep the key, and every plain copy goes.
    {
        World w;
        ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
        test::WriteBytes(w.xml + ".bak2", "before the retype");
        // The value matches the key used at the save. A warning that trusted it would stay silent,
        // although this database was opened plain and its key is new.
        w.state.OpenKeyCheck = ComputeKeyCheck("k9").value;  // left by an earlier ciphered open
        ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
        w.view.key = "k9";
        EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedCiphered);
        ASSERT_EQ(w.io.shown.size(), 1u);
        EXPECT_EQ(w.io.shown[0].kind, MessageKind::Warning);
        EXPECT_EQ(w.io.shown[0].text,
                  "The password used to save the database is different as the one used to open it.\n\nDo not "
                  "forget to memorize this new password : k9");
        // The data file, the backup from the open and the older "B.xml.bak2" are all gone. There
        // is no "B.cip.bak", because no ciphered file existed at the open.
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.par"}));
        EXPECT_NE(w.Deciphered("k9").find("F01=\"Martin\""), std::string::npos);
    }
}

TEST(DatabaseSession, SavingUnderAnotherKeyWarnsAndCiphersWithTheNewKey) {
    World w;
    w.Cipher();
    ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
    ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
    // Changed between the open and the save, so the save reads the key box again instead of
    // keeping the opening key.
    w.view.key = "cd34";
    EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedCiphered);
    ASSERT_EQ(w.io.shown.size(), 1u);
    EXPECT_EQ(w.io.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(w.io.shown[0].text.ends_with("memorize this new password : cd34"));
    // The file was ciphered anew, so the old key must fail on it as well as the new key succeed.
    EXPECT_EQ(w.Deciphered("ab12"), "<cannot decipher>");
    EXPECT_NE(w.Deciphered("cd34").find("F01=\"Dupont\""), std::string::npos);
    ASSERT_TRUE(w.session.CloseDatabase());
    EXPECT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
    // The key box still holds "cd34", and the new open replaces the check value that the first one
    // stored.
    EXPECT_EQ(w.state.OpenKeyCheck, ComputeKeyCheck("cd34").value);
}

// Keys that share a key check value are still different keys: a typo at the
// save must not cipher in silence under a key the user never chose.
TEST(DatabaseSession, AnyOtherKeyAtTheSaveWarnsEvenWhenTheKeyChecksAgree) {
    const struct {
        const char* opening;
        const char* saving;
    } pairs[] = {{"ab12", "ab12!!"}, {"8Vor", "3Hrc"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.opening) + " / " + p.saving);
        // The condition that gives the pair its worth: with different check values, a comparison
        // of those alone would already produce the warning.
        ASSERT_EQ(ComputeKeyCheck(p.opening).value, ComputeKeyCheck(p.saving).value);
        World w;
        w.Cipher(p.opening);
        ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
        w.view.key = p.opening;
        ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
        w.view.key = p.saving;
        EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedCiphered);
        ASSERT_EQ(w.io.shown.size(), 1u);
        EXPECT_EQ(w.io.shown[0].kind, MessageKind::Warning);
        EXPECT_TRUE(w.io.shown[0].text.ends_with(std::string("memorize this new password : ") + p.saving));
        EXPECT_NE(w.Deciphered(p.saving).find("F01=\"Dupont\""), std::string::npos);
    }
}

TEST(DatabaseSession, SavedPlainAfterACipheredOpenDropsTheCipheredFilesAtClose) {
    // The cipher mark was removed in the restructure window.
    {
        World w;
        w.Cipher();
        ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
        w.Edit("Zola");
        // Cipher() sets no mark in the parameter file, and the mark is what makes a save cipher.
        // Without it the data goes to a plain file even though the database came from a ciphered
        // one.
        EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedPlain);
        // Until the close, the old ciphered files stay beside the new plain one.
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par", "B.xml"}));
        ASSERT_TRUE(w.session.CloseDatabase());
        // The plain file now holds the current records, so the close removes the outdated ciphered
        // file together with its backup.
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.par", "B.xml"}));
        EXPECT_NE(test::ReadBytes(w.xml).find("F01=\"Zola\""), std::string::npos);
    }
    // The cipher mark is there but the key box holds no valid key.
    {
        World w;
        w.Cipher();
        ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
        ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
        w.Edit("Zola");
        // Emptied after the open, so the database is marked for ciphering but has no usable key at
        // the save.
        w.view.key = "";
        EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kKeyInvalid);
        ASSERT_EQ(w.io.shown.size(), 1u);
        EXPECT_EQ(w.io.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(
            w.io.shown[0].text,
            "THE DATA BASE THAT YOU WANT TO SAVE MUST BE CIPHERED. \n\nYou must enter the ciphering key, 2 "
            "to 6 alphanumeric characters long.\nWarning : This password is case sensitive.");
        // An invalid key does not lose the work: the records are written plain, so SaveDone is
        // true and Modified false. Save stays enabled all the same, so the user can type a key and
        // save again.
        EXPECT_TRUE(w.view.saveEnabled);
        EXPECT_TRUE(w.state.SaveDone);
        EXPECT_FALSE(w.state.Modified);
        EXPECT_TRUE(InOrder(w.journal, {"Busy", "Save:on", "NotBusy"}));
        // Still marked to be ciphered: the ciphered files stay beside the plain
        // one, and the close says which plain files are on disk.
        const std::string cipheredBytes = test::ReadBytes(w.cip);
        // Drops the message of the save, so the count below concerns the close alone. No answer is
        // queued, because Modified is false and no question is expected.
        w.io.shown.clear();
        ASSERT_TRUE(w.session.CloseDatabase());
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par", "B.xml"}));
        EXPECT_EQ(test::ReadBytes(w.cip), cipheredBytes);
        EXPECT_NE(test::ReadBytes(w.xml).find("F01=\"Zola\""), std::string::npos);
        ASSERT_EQ(w.io.shown.size(), 1u);
        EXPECT_EQ(w.io.shown[0].kind, MessageKind::Warning);
        EXPECT_EQ(
            w.io.shown[0].text,
            "This database must be ciphered, but it was saved without a valid key.\n\nThese plain files "
            "stay on disk :\n\n" +
                w.xml + "\n\nThe next save with a valid key will cipher them.");
        // The next save with a valid key ciphers it and removes the plain file.
        w.view.key = "ab12";
        // Opens the plain file while the older ciphered one still lies beside it; the save below
        // must replace the latter.
        ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
        w.Edit("Hugo");
        EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedCiphered);
        ASSERT_TRUE(w.session.CloseDatabase());
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par"}));
        EXPECT_NE(w.Deciphered("ab12").find("F01=\"Hugo\""), std::string::npos);
    }
}

// Writes past `bytes` fail as on a full disk, for the lifetime of this object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error that the code under test can handle.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays where it was, so the destructor may
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the signal handler comes back; the other way round, a write
        // in between could still end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(DatabaseSession, FailedCipheredSaveKeepsTheOldCipheredFileAndWritesNoPlainOne) {
    // No room for the new ".cip": the old one stays, and the changes count as unsaved.
    {
        World w;
        w.Cipher();
        ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
        ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
        const std::string oldCiphered = test::ReadBytes(w.cip);
        w.Edit("Zola");
        test::TempDir side;
        // Writes the same records, edit included, to a folder apart, just to learn their size. The
        // list of names in the World's own folder is not disturbed.
        w.data.SaveToFile(side.File("same.xml"));
        // Room for the data file the save writes, not for its ciphered form.
        const auto plainSize = fs::file_size(side.File("same.xml"));
        SaveOutcome outcome;
        {
            // The limit holds for every file the process writes, so it covers the save alone and
            // ends before the checks, whose own output it could cut.
            FileSizeLimit limit(plainSize);
            outcome = w.session.SaveDatabase();
        }
        EXPECT_EQ(outcome, SaveOutcome::kCipherFailed);
        ASSERT_EQ(w.io.shown.size(), 1u);
        EXPECT_EQ(w.io.shown[0].kind, MessageKind::Plain);
        EXPECT_EQ(w.io.shown[0].text, "Cannot open file : Error 006");
        EXPECT_EQ(test::ReadBytes(w.cip), oldCiphered);
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par"}));
        // A failed save leaves the changes marked as unsaved, which is why the close below needs a
        // Yes.
        EXPECT_TRUE(w.state.Modified);
        EXPECT_TRUE(w.view.saveEnabled);

        w.io.answers = {DialogAnswer::Yes};
        ASSERT_TRUE(w.session.CloseDatabase());
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par"}));
        EXPECT_EQ(test::ReadBytes(w.cip), oldCiphered);
    }
    // The ".cip" name is taken by a folder.
    {
        World w;
        ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
        ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
        // Created after the open, so the name is free when the database is loaded and blocked when
        // the save wants it.
        fs::create_directory(w.cip);
        const std::string plainBytes = test::ReadBytes(w.xml);
        w.Edit("Zola");
        EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kCipherFailed);
        ASSERT_EQ(w.io.shown.size(), 2u);  // the new-key reminder, then the failure
        EXPECT_EQ(w.io.shown[1].text, "Cannot open file : Error 006");
        // "B.cip" is the folder here. The plain file and its backup survive, since nothing
        // ciphered has taken their place.
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.par", "B.xml", "B.xml.bak"}));
        // The edit has not reached the plain file either: it still holds the bytes from before the
        // failed save.
        EXPECT_EQ(test::ReadBytes(w.xml), plainBytes);
        EXPECT_TRUE(w.state.Modified);
    }
}

TEST(DatabaseSession, FailedDataFileSaveIsReportedAndNeverCostsTheCipheredFile) {
    // Opened ciphered, the cipher mark removed: the save is a plain one.
    World w;
    w.Cipher();
    ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
    const std::string saved = test::ReadBytes(w.cip);

    // A folder that contains another can be neither replaced by a file nor removed as an empty
    // folder, so the data file cannot be written under this name.
    fs::create_directories(w.xml + "/inside");
    w.Edit("Hugo");
    EXPECT_EQ(w.session.SaveDatabase(), SaveOutcome::kDataFileFailed);
    ASSERT_EQ(w.io.shown.size(), 1u);
    // rfind with position 0 tests for a prefix. Only the part up to the path is compared, and the
    // full text is printed if that fails.
    EXPECT_EQ(w.io.shown[0].text.rfind("Write error on file :\n\n " + w.xml + "\n\n", 0), 0u)
        << w.io.shown[0].text;
    EXPECT_TRUE(w.state.Modified);
    EXPECT_TRUE(w.view.saveEnabled);

    w.io.answers = {DialogAnswer::Yes};
    ASSERT_TRUE(w.session.CloseDatabase());
    // The ciphered file is dropped at the close only after a plain save that worked. This one
    // failed, so the file stays, byte for byte.
    EXPECT_EQ(test::ReadBytes(w.cip), saved);
    EXPECT_TRUE(fs::exists(w.cip + ".bak"));
}

TEST(DatabaseSession, CloseKeepsAnOnlyCopyAndSweepsStrayCipherTemporaries) {
    // Saved plain, but the plain file vanished before the close.
    {
        World w;
        w.Cipher();
        ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
        ASSERT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedPlain);
        // After a plain save the close would normally remove the ciphered files, but they now hold
        // the last copy of the records and must stay.
        fs::remove(w.xml);
        ASSERT_TRUE(w.session.CloseDatabase());
        EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip", "B.cip.bak", "B.par"}));
    }
    World w;
    w.Cipher();
    ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
    test::WriteBytes(w.dir.File("B.cip.a1B2c3"), "MRVCIP01 and then the rest of a save cut short");
    test::WriteBytes(w.dir.File("B.cip.Zz9Yy8"), "");
    // "backup" is six characters long, like the two endings above that are swept, so the length of
    // the name cannot be what decides. The notes must survive the close.
    test::WriteBytes(w.dir.File("B.cip.backup"), "someone's notes");
    // With the ciphered file gone its backup is the last copy, so the close must spare it while
    // still clearing the temporaries.
    fs::remove(w.cip);  // gone while the database was open

    ASSERT_TRUE(w.session.CloseDatabase());
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"B.cip.backup", "B.cip.bak", "B.par"}));
}

TEST(DatabaseSession, PlaintextOfACipheredDatabaseIsForItsOwnerAndLeftoversGoAtClose) {
    // Under this mask an ordinary new file would be readable by everyone (0666 less 022 is 0644),
    // so the 0600 found below must have been asked for on purpose.
    const mode_t oldMask = ::umask(022);
    // Uses EXPECT because a lambda that returns a value cannot contain a fatal check. The 0777
    // mask strips the file type and leaves the permission bits.
    auto mode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    };
    // Opened ciphered, saved ciphered (the plain file goes), then saved again
    // without a valid key: the plain file is written afresh, for its owner.
    {
        World w;
        w.Cipher();
        ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
        ASSERT_EQ(w.session.OpenDatabase(w.cip), OpenOutcome::kOpened);
        w.Edit("Zola");
        ASSERT_EQ(w.session.SaveDatabase(), SaveOutcome::kSavedCiphered);
        // Makes sure that the plain file is gone, so the mode checked below belongs to a new file
        // and is not inherited from an old one.
        ASSERT_FALSE(fs::exists(w.xml));
        // Without a valid key the next save falls back to a plain file, which is how this test
        // gets plain text on disk.
        w.view.key = "";
        w.Edit("Hugo");
        ASSERT_EQ(w.session.SaveDatabase(), SaveOutcome::kKeyInvalid);
        EXPECT_EQ(mode(w.xml), 0600u);
        // What interrupted saves and deciphers left beside it.
        for (const char* left : {"B.xml.~Ab12Cd34", "B.xml.bak.~Xy34Zw56", "B.xml.q1W2e3", "B.xml.saving"})
            test::WriteBytes(w.dir.File(left), "<?xml version=\"1.0\" standalone=\"yes\"?> plaintext");
        w.io.answers.push_back(DialogAnswer::Yes);
        ASSERT_TRUE(w.session.CloseDatabase());
        // The plain file itself may stay, as its database is still marked for ciphering, but the
        // remains of interrupted work must go.
        for (const char* left : {"B.xml.~Ab12Cd34", "B.xml.bak.~Xy34Zw56", "B.xml.q1W2e3", "B.xml.saving"})
            EXPECT_FALSE(fs::exists(w.dir.File(left))) << left;
    }
    // Opened plain with the cipher mark: the backup taken at the open too.
    {
        World w;
        ASSERT_EQ(WriteMark(w.par, Mark::Cipher, 'C'), FileStatus::Ok);
        // Gives the data file mode 0644 explicitly, so a backup that merely copied its mode would
        // fail the check below.
        fs::permissions(w.xml, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
        ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
        EXPECT_EQ(mode(w.xml + ".bak"), 0600u);
    }
    ::umask(oldMask);
}

TEST(DatabaseSession, AValueLongerThanAFieldHoldsOpensCutWithOneMessage) {
    World w;
    std::vector<RowValues> rows(2);
    rows[0][0] = "a";
    // 70000 bytes against the 65535 a field can hold, so 4465 are cut off at the open.
    rows[1][0] = std::string(70000, 'b');
    rows[1][1] = "kept";
    // Field 0 gets the label "Nom", which the message shows beside its name F01. The long value is
    // in rows[1], reported as record 2 because the message counts from 1.
    test::WriteDatabase(w.dir.File("B"), {{0, "Nom"}}, rows);
    ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
    ASSERT_EQ(w.io.shown.size(), 1u);
    EXPECT_EQ(w.io.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(
        w.io.shown[0].text,
        "Some values were longer than the 65535 bytes a field can hold; they have been read cut to that "
        "length:\n\n\"Nom\" (F01), record 2\n\nThe next save will store them cut.");
    EXPECT_EQ(w.state.RecordCount, 2);
}

TEST(DatabaseSession, ValuesThatAreNotNumbersOpenEmptyWithOneMessage) {
    // What a retype answered Yes leaves: F05 a number field, some of its values typed text.
    World w;
    std::vector<RowValues> rows(3);
    rows[0][0] = "a";
    // Index 4 is F05, the field declared numeric below. "abc" and "x" are not numbers, but "12,5"
    // is accepted with its decimal comma, so the message counts 2 values and not 3.
    rows[0][4] = "abc";
    rows[1][0] = "b";
    rows[1][4] = "12,5";
    rows[2][0] = "c";
    rows[2][4] = "x";
    test::WriteDatabase(w.dir.File("B"), {{4, "Age", true}}, rows);
    ASSERT_EQ(w.session.OpenDatabase(w.xml), OpenOutcome::kOpened);
    ASSERT_EQ(w.io.shown.size(), 1u);
    EXPECT_EQ(w.io.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(
        w.io.shown[0].text,
        "Some values of numeric fields are not numbers; they have been read as empty:\n\n\"Age\" (F05): 2 "
        "value(s)\n\nThe next save will store them empty.");
    EXPECT_EQ(w.state.RecordCount, 3);
    EXPECT_FALSE(w.state.Modified) << "nothing is lost before a save";
    // Read after the open and compared after the close: without a save, the texts that were read
    // as empty are still in the file.
    const std::string before = test::ReadBytes(w.xml);
    ASSERT_TRUE(w.session.CloseDatabase());
    EXPECT_EQ(test::ReadBytes(w.xml), before);
}

}  // namespace
