/*
 * Converts sample sixteen-field databases to the 22-field format and checks the files, messages
 * and states that result. The fixture keeps the database and the installation's templates in
 * separate temporary folders; Choose fills source and data from a database, and Convert then works
 * from that source. Results are opened through a DatabaseSession and, where the stock templates
 * apply, also compared byte for byte with an expected data file. The refusal and failure tests
 * take a snapshot of the folder and require it unchanged afterwards, so no database is left half
 * converted.
 */
#include "converter/conversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "base/atomic_file.h"
#include "base/texts.h"
#include "converter/sixteen_field_fixture.h"
#include "storage/cipher.h"
#include "storage/data_file.h"
#include "storage/database_session.h"
#include "storage/parameter_summary.h"
#include "support/scripted_dialog_service.h"
#include "support/scripted_progress.h"

using namespace morvane;
using namespace morvane::converter;
using namespace morvane::converter::test_support;
namespace fs = std::filesystem;

namespace {

// Has to be a key of valid form: the refusal test gets "invalid" for the three-letter "abc" and
// "wrong" for "zz99".
const std::string kKey = "ab12";

// The main window's side of an open, doing nothing.
class NoView : public storage::SessionView {
public:
    std::string KeyText() override { return kKey; }
    bool AskKey(const std::string&) override { return false; }
    std::optional<std::string> ChooseDatabaseToOpen(const std::string&, const std::string&,
                                                    const std::string&) override {
        return std::nullopt;
    }
    void SetBusyCursor(bool) override {}
    void HideSearchContinuation(bool) override {}
    void PrepareForClose() override {}
    void ResetAfterClose() override {}
    void SetCaption(const std::string&, const std::string&) override {}
    void SetGridFixedColour(bool) override {}
    void EnableSave(bool) override {}
    void EnableSaveWidths(bool) override {}
    void EnableRetype(bool) override {}
    void ShowRecordCount(int) override {}
    // Keeps the parameters that the session hands over, so that ExpectConverted can check them
    // once the open has returned.
    void ShowOpenedDatabase(const storage::OpenedDatabase& opened) override { laidOut = opened.parameters; }
    void CloseMainWindow() override {}
    storage::ParameterSummary laidOut;
};

class ConversionTest : public ::testing::Test {
public:
    // Runs before each test, so both templates are present in the installation folder by default;
    // tests that want them missing remove them afterwards.
    void SetUp() override { CopyTemplatesTo(install.Path()); }

    std::string Base(const char* name = "Clients") const { return dir.File(name); }

    // First step of a conversion. The key stays empty for a plain .xml database and is needed only
    // for a .cip file.
    ChooseOutcome Choose(const std::string& chosen, const std::string& key = {}) {
        return ChooseSourceDatabase(chosen, key, install.Path(), data, dialogs, source);
    }
    // Second step, working on whatever the last Choose left in source; without an accepted source
    // the outcome is kNotAccepted.
    ConvertResult Convert() { return ConvertDatabase(source, install.Path(), dialogs, progress); }

    // Overwrites existing copies, so a further call restores templates that an earlier case
    // removed.
    void CopyTemplatesTo(const fs::path& folder) {
        for (const char* name : {kDataTemplateName, kParameterTemplateName})
            fs::copy_file(fs::path(test::DataDir()) / name, folder / name,
                          fs::copy_options::overwrite_existing);
    }

    // Tests for an empty list first because back() on one is undefined; assertions also print the
    // result when a step fails before any message.
    std::string LastMessage() const {
        return dialogs.Messages().empty() ? std::string() : dialogs.Messages().back().Text;
    }

    test::TempDir dir;      // the database's folder, without templates
    test::TempDir install;  // the installation folder
    // Loaded by an accepted Choose and inactive after a refused one.
    dataset::Dataset data;
    ScriptedDialogService dialogs;
    ScriptedProgress progress;
    SourceDatabase source;
};

// What the main program sees when it opens the converted database.
void ExpectConverted(const std::string& xml, const OldDatabase& old) {
    ScriptedDialogService dialogs;
    SessionState state;
    state.LanguageFlag = 'E';
    dataset::Dataset opened;
    NoView view;
    storage::DatabaseSession session(state, opened, dialogs, view);
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(session.OpenDatabase(xml), storage::OpenOutcome::kOpened)
        << (dialogs.Messages().empty() ? "" : dialogs.Messages().back().Text);

    const storage::ParameterSummary& p = view.laidOut;
    EXPECT_EQ(p.identifier, "Morvane V2.7");
    EXPECT_EQ(p.readOnlyMark, old.readOnlyMark);
    // The result is a plain database with nothing pending, so both marks are blank even where the
    // old file had 'C' and 'S'.
    EXPECT_EQ(p.cipherMark, ' ');
    EXPECT_EQ(p.savePendingMark, ' ');
    // Labels 0 to 15 carry over, 16 to 21 belong to the added fields and are blank, and 22 is the
    // picture's.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(p.labels[static_cast<std::size_t>(k)], old.labels[static_cast<std::size_t>(k)]);
    for (int k = 16; k < 22; ++k) {
        EXPECT_EQ(p.labels[static_cast<std::size_t>(k)], "") << k;
        EXPECT_FALSE(p.FieldDefined(k)) << k;
    }
    // "Photo" over the template's "PHOTO" and its ten spaces.
    EXPECT_EQ(p.labels[22], "Photo          ");

    ASSERT_EQ(opened.FieldCount(), 23);
    // Clears the sort order, so that record r can be matched with old.rows[r].
    opened.SetIndexFieldNames("");
    ASSERT_EQ(opened.RecordCount(), static_cast<int>(old.rows.size()));
    const int f23 = opened.FieldIndex("F23");
    for (int r = 0; r < opened.RecordCount(); ++r) {
        const OldRow& row = old.rows[static_cast<std::size_t>(r)];
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(opened.DisplayText(r, opened.FieldIndex(storage::FieldName(k))),
                      row[static_cast<std::size_t>(k)])
                << "row " << r << " field " << k;
        for (int k = 16; k < 22; ++k)
            EXPECT_EQ(opened.DisplayText(r, opened.FieldIndex(storage::FieldName(k))), "") << "row " << r;
        // Element 16 of an old row is the former F17, the picture, which moves behind the added
        // fields to F23.
        EXPECT_EQ(opened.DisplayText(r, f23), row[16]) << "row " << r;
    }
}

// The new data file is the old one with F18..F23 declared and the pictures'
// attribute renamed: not one byte of a value changes.
std::string ExpectedDataFile(const std::string& old) {
    // The declarations come from the function under test, so this helper relies on
    // TemplateDeclarationsTest to check them on their own.
    const std::string decl = TemplateDeclarations(test::ReadBytes(test::DataDir() + "/Morvane_xml.ref"));
    const std::size_t end = old.find("</FIELDS>");
    // Renaming starts at the end of the field list: the old declaration of F17 stays and now
    // serves an added, empty field, while the attributes in the rows change.
    std::string rest = old.substr(end);
    // The leading space and the opening quote make the pattern fit an attribute, not text inside a
    // value, where a double quote cannot stand unescaped. Both names are six characters with them,
    // so the file keeps its length here.
    for (std::size_t at = rest.find(" F17=\""); at != std::string::npos; at = rest.find(" F17=\"", at))
        rest.replace(at, 6, " F23=\"");
    return old.substr(0, end) + decl + rest;
}

TEST(TemplateDeclarationsTest, TakesF18ToF23FromTheMainProgramsTemplate) {
    const std::string bytes = test::ReadBytes(test::DataDir() + "/Morvane_xml.ref");
    const std::string decl = TemplateDeclarations(bytes);
    ASSERT_FALSE(decl.empty());
    // rfind from position 0 can match only at the start, which makes this a starts-with test.
    EXPECT_EQ(decl.rfind("<FIELD attrname=\"F18\"", 0), 0u);
    // Equal positions show that the text taken runs without a gap from F18's declaration to the
    // end of the field list.
    EXPECT_EQ(bytes.find(decl + "</FIELDS>"), bytes.find("<FIELD attrname=\"F18\""));

    // Declarations the converted file could not be opened with.
    auto spoilt = [&bytes](const std::string& what, const std::string& with) {
        std::string copy = bytes;
        // The first match is replaced. The text sought must occur in the template, since otherwise
        // find gives npos and replace throws out_of_range.
        copy.replace(copy.find(what), what.size(), with);
        return copy;
    };
    // Each spoilt copy breaks one rule: a field name, the markup, a field's type, and the number
    // of fields. The answer is then an empty string, not the part of the list that was still good.
    EXPECT_EQ(TemplateDeclarations(spoilt("\"F20\"", "\"F2x\"")), "");
    EXPECT_EQ(TemplateDeclarations(spoilt("9000\"/>", "9000\"/>/>")), "");
    EXPECT_EQ(TemplateDeclarations(
                  spoilt("\"F21\" fieldtype=\"string\" WIDTH=\"4000\"", "\"F21\" fieldtype=\"r8\"")),
              "");
    EXPECT_EQ(
        TemplateDeclarations(spoilt("</FIELDS>", "<FIELD attrname=\"F24\" fieldtype=\"r8\"/></FIELDS>")), "");
    EXPECT_EQ(TemplateDeclarations("<FIELDS></FIELDS>"), "");
}

TEST_F(ConversionTest, PlainDatabaseConvertsWithEveryValueInPlace) {
    // Old parameter files come in a short and a full form; both must give a converted file of the
    // full 1856 bytes.
    for (const bool shortPar : {false, true}) {
        SCOPED_TRACE(shortPar ? "short parameter file" : "full parameter file");
        OldDatabase old;
        old.rows = SampleRows();
        // All three marks are set, so the check in ExpectConverted shows which survive: the
        // read-only mark does, the other two are blanked.
        old.readOnlyMark = 'P';
        old.cipherMark = 'C';
        old.savePendingMark = 'S';
        old.shortParameterFile = shortPar;
        WriteOldDatabase(Base(), old);
        // Read before the conversion replaces both files; the bytes serve to check the backups and
        // to build the expected data file.
        const std::string oldXml = test::ReadBytes(Base() + ".xml");
        const std::string oldPar = test::ReadBytes(Base() + ".par");

        ASSERT_EQ(Choose(Base() + ".xml"), ChooseOutcome::kAccepted) << LastMessage();
        EXPECT_TRUE(source.ReadOnly());
        EXPECT_EQ(source.Labels()[1], "Pr\xE9nom");
        EXPECT_EQ(data.RecordCount(), 4);
        // The backups exist as soon as the choice is accepted, before Convert has touched
        // anything.
        EXPECT_EQ(test::ReadBytes(Base() + ".xml.bak"), oldXml);
        EXPECT_EQ(test::ReadBytes(Base() + ".par.bak"), oldPar);

        const ConvertResult result = Convert();
        ASSERT_EQ(result.outcome, ConvertOutcome::kConverted) << LastMessage();
        // Counts the pictures moved, not the records, of which there are four.
        EXPECT_EQ(result.picturesMoved, 3u);
        EXPECT_FALSE(progress.Running());
        EXPECT_EQ(progress.Percents().back(), 100);
        EXPECT_EQ(dialogs.Messages().back().Kind, MessageKind::Information);
        EXPECT_EQ(LastMessage(), Text(TextId::ConvertDone, 'E'));
        // Success uses up the choice, so converting again takes a new Choose.
        EXPECT_FALSE(source.Accepted());

        EXPECT_EQ(test::ReadBytes(Base() + ".xml"), ExpectedDataFile(oldXml));
        const std::string par = test::ReadBytes(Base() + ".par");
        const std::string tpl = test::ReadBytes(test::DataDir() + "/Morvane_par.ref");
        ASSERT_EQ(par.size(), 1856u);
        // Blocks 17..22 are the template's but for their labels.
        for (std::size_t at = 1376; at < 1856; ++at) {
            // The file is a head of 16 bytes and 23 blocks of 80: 16 + 23 * 80 = 1856, and block
            // 17, counted from 0, starts at 16 + 17 * 80 = 1376. Bytes 25 to 39 of a block are its
            // 15-character label. For at = 1401, (1401 - 16) % 80 = 25, the first byte skipped.
            const std::size_t inBlock = (at - 16) % 80;
            if (inBlock >= 25 && inBlock < 40) continue;
            EXPECT_EQ(par[at], tpl[at]) << at;
        }
        ExpectConverted(Base() + ".xml", old);
        // Nothing else appears beside the database.
        std::set<std::string> names;
        for (const auto& [name, bytes] : test::FolderFiles(dir.Path())) names.insert(name);
        EXPECT_EQ(names, (std::set<std::string>{"Clients.par", "Clients.xml", "Clients.par.bak",
                                                "Clients.xml.bak"}));

        // The result is a 22-field database now.
        EXPECT_EQ(Choose(Base() + ".xml"), ChooseOutcome::kAlreadyTwentyTwo);
        // Empties the folder and the transcript, so that the second pass is judged by its own
        // backups and messages.
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        dialogs.ClearTranscript();
    }
}

TEST_F(ConversionTest, CipheredDatabaseConvertsPlainAndItsCipheredFileGoesAside) {
    OldDatabase old;
    old.rows = SampleRows();
    old.cipherMark = 'C';
    WriteOldDatabase(Base(), old);
    const std::string oldXml = test::ReadBytes(Base() + ".xml");
    ASSERT_EQ(storage::EncipherFile(Base() + ".xml", Base() + ".cip", kKey, storage::kMinKdfLimits),
              storage::CipherStatus::kOk);
    // With the plain file gone, an .xml found later can only come from the conversion.
    fs::remove(Base() + ".xml");
    const std::string cip = test::ReadBytes(Base() + ".cip");

    ASSERT_EQ(Choose(Base() + ".cip", kKey), ChooseOutcome::kAccepted) << LastMessage();
    EXPECT_TRUE(source.Ciphered());
    EXPECT_EQ(test::ReadBytes(Base() + ".cip.bak"), cip);
    // The backup of the data is the ciphered file as it stands; a plain one would lay the contents
    // open.
    EXPECT_FALSE(fs::exists(Base() + ".xml.bak"));
    // Deciphered into memory only: no plain file beside the ciphered one.
    EXPECT_EQ(source.DataFile(), fs::path(Base() + ".cip"));
    EXPECT_FALSE(fs::exists(Base() + ".xml"));

    const ConvertResult result = Convert();
    ASSERT_EQ(result.outcome, ConvertOutcome::kConverted) << LastMessage();
    // The old ciphered file is renamed, not deleted, and the closing message has to tell its new
    // name.
    EXPECT_EQ(result.renamedCipher, fs::path(Base() + ".16.cip"));
    EXPECT_EQ(test::ReadBytes(Base() + ".16.cip"), cip);
    EXPECT_FALSE(fs::exists(Base() + ".cip"));
    EXPECT_NE(LastMessage().find(Base() + ".16.cip"), std::string::npos) << LastMessage();
    EXPECT_EQ(test::ReadBytes(Base() + ".xml"), ExpectedDataFile(oldXml));
    // The plain result holds contents that were ciphered before, so its permission bits must equal
    // kOwnerOnly exactly.
    EXPECT_EQ(fs::status(Base() + ".xml").permissions() & fs::perms::all, kOwnerOnly);
    ExpectConverted(Base() + ".xml", old);
}

TEST_F(ConversionTest, ACipheredChoiceWritesNoPlainFileAndReleaseForgetsIt) {
    OldDatabase old;
    old.rows = SampleRows();
    WriteOldDatabase(Base(), old);
    ASSERT_EQ(storage::EncipherFile(Base() + ".xml", Base() + ".cip", kKey, storage::kMinKdfLimits),
              storage::CipherStatus::kOk);
    fs::remove(Base() + ".xml");
    ASSERT_EQ(Choose(Base() + ".cip", kKey), ChooseOutcome::kAccepted);
    // Choosing again over an accepted source must work as well, and leave no plain file either.
    ASSERT_EQ(Choose(Base() + ".cip", kKey), ChooseOutcome::kAccepted);
    EXPECT_NE(source.Plaintext().find("<?xml version="), std::string_view::npos);
    // Searches for ".xml" anywhere in the name, so a plain .xml.bak would be caught too.
    for (const std::string& name : test::FolderNames(dir.Path()))
        EXPECT_EQ(name.find(".xml"), std::string::npos) << name;
    source.Release();
    EXPECT_TRUE(source.Plaintext().empty());
    EXPECT_FALSE(source.Ciphered());
}

TEST_F(ConversionTest, TemplatesComeFromTheDatabaseFolderFirst) {
    // A folder named in other scripts than Latin-1 holds it all the same.
    const fs::path folder = dir.Path() / "B\u03AC\u03C3\u03B7 \u0142\u00F3d\u017A";
    fs::create_directories(folder);
    const std::string base = (folder / "Clients").string();
    OldDatabase old;
    old.rows = SampleRows();
    WriteOldDatabase(base, old);
    CopyTemplatesTo(folder);
    // The database folder's templates are not byte-identical to the program's.
    std::string xmlRef = test::ReadBytes((folder / kDataTemplateName).string());
    // F23 is the last declaration, so including </FIELDS> in the match narrows that field alone.
    // The installation folder's template still says 9000; finding 8000 in the result proves which
    // folder was used.
    const std::string width9000 = "WIDTH=\"9000\"/></FIELDS>";
    xmlRef.replace(xmlRef.find(width9000), width9000.size(), "WIDTH=\"8000\"/></FIELDS>");
    test::WriteBytes((folder / kDataTemplateName).string(), xmlRef);
    ASSERT_EQ(Choose(base + ".xml"), ChooseOutcome::kAccepted);
    ASSERT_EQ(Convert().outcome, ConvertOutcome::kConverted) << LastMessage();
    EXPECT_NE(test::ReadBytes(base + ".xml").find("attrname=\"F23\" fieldtype=\"string\" WIDTH=\"8000\""),
              std::string::npos);
    ExpectConverted(base + ".xml", old);
}

TEST_F(ConversionTest, RefusedChoicesLeaveEveryFileAsItWas) {
    struct Case {
        const char* name;
        // Turns the good database into one to be refused. It runs after the files and earlier
        // backups are written and before the snapshot.
        std::function<void(ConversionTest&)> setUp;
        const char* chosen;
        std::string key;
        ChooseOutcome outcome;
        MessageKind kind;
        TextId message;
    };
    // Builds a step that overwrites the first 12 bytes of the parameter file. Both identifiers
    // used are 12 characters long, so the file keeps its size and only the identifier differs.
    auto identifier = [](const char* id) {
        return [id](ConversionTest& t) {
            std::string par = test::ReadBytes(t.Base() + ".par");
            par.replace(0, 12, id);
            test::WriteBytes(t.Base() + ".par", par);
        };
    };
    // Leaves the ciphered file as the only data file, for the two cases about the key.
    auto cipher = [](ConversionTest& t) {
        ASSERT_EQ(storage::EncipherFile(t.Base() + ".xml", t.Base() + ".cip", kKey, storage::kMinKdfLimits),
                  storage::CipherStatus::kOk);
        fs::remove(t.Base() + ".xml");
    };
    const Case cases[] = {
        {"already 22 fields", identifier("Morvane V2.7"), ".xml", "", ChooseOutcome::kAlreadyTwentyTwo,
         MessageKind::Warning, TextId::ConvertAlreadyTwentyTwo},
        {"unknown identifier", identifier("Morvane V2.5"), ".xml", "", ChooseOutcome::kNotSixteenFields,
         MessageKind::Error, TextId::ConvertNotSixteen},
        {"no parameter file", [](ConversionTest& t) { fs::remove(t.Base() + ".par"); }, ".xml", "",
         ChooseOutcome::kNotValidDatabase, MessageKind::Error, TextId::ConvertNotValidDatabase},
        {"22 fields in the data file",
         [](ConversionTest& t) {
             // The template is itself a 22-field data file. The parameter file is still the old
             // one, so the refusal has to come from the data file's fields.
             fs::copy_file(test::DataDir() + "/Morvane_xml.ref", t.Base() + ".xml",
                           fs::copy_options::overwrite_existing);
         },
         ".xml", "", ChooseOutcome::kNotSixteenFields, MessageKind::Error, TextId::ConvertNotSixteen},
        {"not a data file",
         [](ConversionTest& t) { test::WriteBytes(t.Base() + ".xml", "<?xml version=nope"); }, ".xml", "",
         ChooseOutcome::kIncorrectlyFormatted, MessageKind::Error, TextId::ConvertIncorrectlyFormatted},
        {"templates in neither folder",
         [](ConversionTest& t) { fs::remove_all(t.install.Path() / kDataTemplateName); }, ".xml", "",
         ChooseOutcome::kTemplatesMissing, MessageKind::Plain, TextId::ConvertDataTemplateMissing},
        {"parameter template in neither folder",
         [](ConversionTest& t) { fs::remove_all(t.install.Path() / kParameterTemplateName); }, ".xml", "",
         ChooseOutcome::kTemplatesMissing, MessageKind::Error, TextId::ConvertParTemplateMissing},
        {"wrong key", cipher, ".cip", "zz99", ChooseOutcome::kWrongKey, MessageKind::Error,
         TextId::ConvertWrongPassword},
        {"invalid key", cipher, ".cip", "abc", ChooseOutcome::kKeyInvalid, MessageKind::Error,
         TextId::ConvertKeyInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its spoilt files and may have taken a template away, so both
        // folders are put back in order first.
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        CopyTemplatesTo(install.Path());
        OldDatabase old;
        old.rows = SampleRows();
        WriteOldDatabase(Base(), old);
        // Backups of an earlier session, which a refusal must not overwrite.
        for (const char* bak : {".xml.bak", ".par.bak", ".cip.bak"})
            test::WriteBytes(Base() + bak, "earlier");
        c.setUp(*this);
        // Holds names and bytes, so the comparison below notices a file added, removed or changed.
        const auto before = test::FolderFiles(dir.Path());
        dialogs.ClearTranscript();

        EXPECT_EQ(Choose(Base() + c.chosen, c.key), c.outcome);
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages()[0].Kind, c.kind);
        const std::string& expected = Text(c.message, 'E');
        // Compares only up to the first %s, since the message shown has a value in that place. For
        // a text without one, find gives npos and the whole text is compared.
        EXPECT_EQ(dialogs.Messages()[0].Text.rfind(expected.substr(0, expected.find("%s")), 0), 0u)
            << dialogs.Messages()[0].Text;
        EXPECT_EQ(test::FolderFiles(dir.Path()), before);
        EXPECT_FALSE(source.Accepted());
        EXPECT_FALSE(data.Active());
        // A refused choice must leave nothing behind that Convert would accept.
        EXPECT_EQ(Convert().outcome, ConvertOutcome::kNotAccepted);
    }
}

TEST_F(ConversionTest, AbandonedConversionsLeaveTheDatabaseAsItWas) {
    struct Case {
        const char* name;
        bool ciphered;
        // Run between the choice and the conversion.
        std::function<void(ConversionTest&)> spoil;
        ConvertOutcome outcome;
    };
    // The progress stops at its first advance in the abandoned case; the others take away a
    // template or the right to write a file. When one of the two database files cannot be
    // replaced, the other must be unchanged as well, whichever is written first.
    const Case cases[] = {
        {"abandoned", false, [](ConversionTest& t) { t.progress.StopAtAdvance(1); },
         ConvertOutcome::kAbandoned},
        {"templates gone since the choice", false,
         [](ConversionTest& t) { fs::remove(t.install.Path() / kDataTemplateName); },
         ConvertOutcome::kDataTemplateMissing},
        {"parameter file cannot be replaced", false,
         [](ConversionTest& t) { fs::permissions(t.Base() + ".par", fs::perms::owner_read); },
         ConvertOutcome::kParameterOutputFailed},
        {"parameter file of a ciphered database cannot be replaced", true,
         [](ConversionTest& t) { fs::permissions(t.Base() + ".par", fs::perms::owner_read); },
         ConvertOutcome::kParameterOutputFailed},
        {"data file cannot be replaced", false,
         [](ConversionTest& t) { fs::permissions(t.Base() + ".xml", fs::perms::owner_read); },
         ConvertOutcome::kDataOutputFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            // Gives back the permissions that a previous case took from a file.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            fs::remove(entry.path());
        }
        CopyTemplatesTo(install.Path());
        OldDatabase old;
        old.rows = SampleRows();
        WriteOldDatabase(Base(), old);
        if (c.ciphered) {
            ASSERT_EQ(storage::EncipherFile(Base() + ".xml", Base() + ".cip", kKey, storage::kMinKdfLimits),
                      storage::CipherStatus::kOk);
            fs::remove(Base() + ".xml");
        }
        ASSERT_EQ(Choose(Base() + (c.ciphered ? ".cip" : ".xml"), c.ciphered ? kKey : ""),
                  ChooseOutcome::kAccepted);
        c.spoil(*this);
        // Taken after the accepted choice, so the backups made by that choice belong to the
        // expected state.
        const auto before = test::FolderFiles(dir.Path());

        // The transcript is not cleared between these cases, so only the messages added by Convert
        // are counted.
        const std::size_t shown = dialogs.Messages().size();
        EXPECT_EQ(Convert().outcome, c.outcome);
        // An abandon is silent; every other failure says what failed.
        const bool abandoned = c.outcome == ConvertOutcome::kAbandoned;
        ASSERT_EQ(dialogs.Messages().size(), shown + (abandoned ? 0u : 1u));
        if (!abandoned) {
            EXPECT_NE(dialogs.Messages().back().Kind, MessageKind::Information);
        }
        // Takes the scripted stop back, so that the following cases reach their own failure.
        progress.StopAtAdvance(0);
        EXPECT_EQ(test::FolderFiles(dir.Path()), before);
        // Unlike after a success, the choice remains valid and Convert can be tried again without
        // a new Choose.
        EXPECT_TRUE(source.Accepted());
    }
}

TEST_F(ConversionTest, FieldsEndBeyondItsPlaceStopsTheConversion) {
    OldDatabase old;
    old.rows = SampleRows();
    WriteOldDatabase(Base(), old);
    std::string xml = test::ReadBytes(Base() + ".xml");
    // The 2 steps over "?>" itself, so the comment lands right behind the XML declaration, where
    // XML allows one.
    const std::size_t afterDeclaration = xml.find("?>") + 2;
    // The filler pushes </FIELDS> beyond where the conversion looks for it. The file is still
    // well-formed, so Choose accepts it and the failure comes only in Convert.
    xml.insert(afterDeclaration, "<!--" + std::string(10000, '.') + "-->");
    test::WriteBytes(Base() + ".xml", xml);
    CopyTemplatesTo(install.Path());
    ASSERT_EQ(Choose(Base() + ".xml"), ChooseOutcome::kAccepted) << LastMessage();
    const auto before = test::FolderFiles(dir.Path());
    EXPECT_EQ(Convert().outcome, ConvertOutcome::kFieldsEndMissing);
    EXPECT_EQ(LastMessage(), "Error !!!");
    EXPECT_EQ(test::FolderFiles(dir.Path()), before);
}

}  // namespace
