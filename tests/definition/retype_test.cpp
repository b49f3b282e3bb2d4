/*
 * Changes fields between text and number through RetypeDatabase, on real files in a temporary
 * folder, and compares the bytes on disk before and after. The fixture builds a database, and
 * Request combines its stored types with a few changes into a Retyping. The tests then look at the
 * returned status, the parameter file, the data file and its .bak2 backup. A success gives new
 * type words and a new header around unchanged rows. A refusal, an open question or a failed
 * template copy leaves the old files as they were.
 */
#include "definition/retype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "definition/restructure.h"
#include "definition_fixture.h"
#include "platform/dataset/dataset.h"
#include "storage/parameter_file.h"
#include "support/test_files.h"

namespace morvane::definition {
namespace {

namespace fs = std::filesystem;
using storage::FieldType;
using storage::FileStatus;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// "B" with F05 "Age" still text and F06 "Prix" a number field, rows saved by the engine.
class RetypeTest : public ::testing::Test {
protected:
    void SetUp() override { Build(dir.Path()); }
    // Sets folder before creating anything, because File, Par, Xml and Bak2 build their paths from
    // it at the moment they are called. The refusal test calls this again for each case, and the
    // helpers then name the new database.
    void Build(const fs::path& where) {
        folder = where;
        ASSERT_EQ(test_support::MakeDatabase(
                      File("B"), {{0, "Nom"}, {1, "Ville"}, {4, "Age"}, {5, "Prix"}, {6, "Code"}}, {5})
                      .status,
                  CreateStatus::Created);
        // These rows hold what a rewrite could damage: a line break and quotes in F22, bytes above
        // 0x7F, an empty F05 and a negative decimal.
        test_support::AddRecords(Xml(),
                                 {{{0, "Dupont"}, {1, "Lyon"}, {4, "12"}, {5, "3.5"}, {21, "a\r\nb \"c\""}},
                                  {{0, "\xC9mile"}, {4, ""}, {5, "100"}},
                                  {{0, "Zo\xE9"}, {4, "-4.25"}, {6, "B7"}}});
    }
    // Starts from the types on disk, so a test names just the fields it changes and F06 stays a
    // number unless overridden. Files must be in place before the call, since the types are read
    // here.
    Retyping Request(std::initializer_list<std::pair<int, FieldType>> changes) const {
        Definition d;
        // One refusal case has no parameter file: an empty definition then.
        static_cast<void>(ReadDefinition(Xml(), d));
        Retyping r;
        r.installFolder = test::DataDir();
        r.dataPath = Xml();
        r.types = d.types;
        for (auto [k, t] : changes) r.types[k] = t;
        return r;
    }
    std::string File(const std::string& name) const { return (folder / name).string(); }
    std::string Par() const { return File("B.par"); }
    std::string Xml() const { return File("B.xml"); }
    std::string Bak2() const { return File("B.xml.bak2"); }
    TempDir dir;
    fs::path folder;
};

TEST_F(RetypeTest, RebuildsTheHeaderAroundTheOldRowsAndKeepsTheOldFile) {
    // F01's word is never written, F22's always as text.
    ASSERT_EQ(storage::WriteType(Par(), 0, FieldType::Number), FileStatus::Ok);
    ASSERT_EQ(storage::WriteType(Par(), 21, FieldType::Number), FileStatus::Ok);
    WriteBytes(Bak2(), "an older backup");
    const std::string oldXml = ReadBytes(Xml());
    std::string par = ReadBytes(Par());

    const RetypeResult result = RetypeDatabase(Request({{4, FieldType::Number}, {5, FieldType::Text}}));
    ASSERT_EQ(result.status, RetypeStatus::Done);
    EXPECT_TRUE(result.nonNumbers.empty());

    // Type words start at byte 20 and lie 80 bytes apart: 20 + 4 * 80 = 340 for F05, 420 for F06,
    // 20 + 21 * 80 = 1700 for F22. Patching the old bytes and comparing the whole file also shows
    // that nothing else changed.
    par.replace(340, 6, "integr");
    par.replace(420, 6, "string");
    par.replace(1700, 6, "string");
    EXPECT_EQ(ReadBytes(Par()), par);
    EXPECT_EQ(par.substr(20, 6), "integr");
    EXPECT_EQ(ReadBytes(Bak2()), oldXml);

    const std::string xml = ReadBytes(Xml());
    std::string header = test_support::TemplateBytes(kDataTemplateName).substr(0, 1438);
    // The declaration has 38 characters, and 17 spaces fill its 55-byte slot so that what follows
    // keeps its offset. F06 needs no patch, because text is what the template already declares.
    header.replace(320, 55, "<FIELD attrname=\"F05\" fieldtype=\"r8\"/>                 ");
    EXPECT_EQ(xml.substr(0, 1438), header);
    const auto rows = oldXml.find("<ROWDATA>");
    ASSERT_NE(rows, std::string::npos);
    // The old header may have another length, so the old rows are found by their tag, while the
    // new ones must start at byte 1438.
    EXPECT_EQ(xml.substr(1438), oldXml.substr(rows));

    dataset::Dataset data;
    data.LoadFromFile(Xml());
    EXPECT_EQ(data.Field(4).kind, dataset::FieldKind::Number);
    EXPECT_EQ(data.Field(5).kind, dataset::FieldKind::Text);
    ASSERT_TRUE(data.Locate("F01", "Dupont"));
    EXPECT_EQ(data.AsNumber(4), 12);
    EXPECT_EQ(data.FieldText(5), "3.5");
    EXPECT_EQ(data.FieldText(21), "a\r\nb \"c\"");
    EXPECT_EQ(
        DescribeRetype(result, 'E').text,
        "The field-type has been modified.\n\nYou now can open the modified database \n\"" + Xml() + "\".");
}

TEST_F(RetypeTest, ValuesThatAreNotNumbersAreCountedAndCancelWritesNothing) {
    // "3,5" and " 7" are what a user may type, and the loader reads them as
    // numbers: only "abc" will be emptied, and only it is counted.
    test_support::AddRecords(Xml(), {{{0, "a"}, {4, "abc"}},
                                     {{0, "b"}, {4, "3,5"}},
                                     {{0, "c"}, {4, " 7"}},
                                     {{0, "d"}, {4, "1E3"}},
                                     {{0, "e"}, {6, "x"}}});
    const auto before = test::FolderFiles(folder);
    const std::string oldXml = ReadBytes(Xml());

    // F06 is already a number field and holds 3.5 and 100, so it raises no question.
    Retyping request = Request({{4, FieldType::Number}, {5, FieldType::Number}, {6, FieldType::Number}});
    const RetypeResult asked = RetypeDatabase(request);
    ASSERT_EQ(asked.status, RetypeStatus::NeedsConfirmation);
    ASSERT_EQ(asked.nonNumbers.size(), 2u);
    EXPECT_EQ(asked.nonNumbers[0].field, 4);
    // Empty and absent values of F05 are not counted, nor are 12, -4.25 and 1E3.
    EXPECT_EQ(asked.nonNumbers[0].count, 1);
    EXPECT_EQ(asked.nonNumbers[1].field, 6);
    EXPECT_EQ(asked.nonNumbers[1].count, 2);  // "B7" and "x"
    EXPECT_EQ(test::FolderFiles(folder), before);

    const Report question = NonNumberQuestion(asked.nonNumbers[0], 'E');
    EXPECT_EQ(question.kind, MessageKind::Confirmation);
    EXPECT_EQ(
        question.text,
        "The field \"Age\" (F05) holds 1 value(s) that are not numbers.\nThese values cannot be read as "
        "numbers.\n\nMake this field a numeric field anyway ?");
    EXPECT_EQ(NonNumberQuestion(asked.nonNumbers[1], 'F')
                  .text.rfind("Le champ \"Code\" (F07) contient 2 valeur(s)", 0),
              0u);

    // The question is answered by a second call with the same request. This one flag covers both
    // fields, so a caller has to ask about each entry of nonNumbers before setting it.
    request.nonNumbersAccepted = true;
    ASSERT_EQ(RetypeDatabase(request).status, RetypeStatus::Done);
    EXPECT_EQ(ReadBytes(Bak2()), oldXml);
    EXPECT_EQ(ReadBytes(Xml()).substr(1438), oldXml.substr(oldXml.find("<ROWDATA>")));
}

TEST_F(RetypeTest, RefusalsBeforeTheRenameWriteNothing) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        RetypeStatus status;
    };
    const Case cases[] = {
        {"no rows tag",
         [&] {
             std::string xml = ReadBytes(Xml());
             // The substitute is also 9 characters long, so no offset moves.
             xml.replace(xml.find("<ROWDATA>"), 9, "<ROWDATX>");
             WriteBytes(Xml(), xml);
         },
         RetypeStatus::RowDataMissing},
        {"rows tag past byte 9990",
         [&] {
             std::string xml = ReadBytes(Xml());
             // The tag is still there but too far from the start: one at byte 1438, for example,
             // would move to 10438. The result is the same as for a missing tag.
             xml.insert(xml.find("<ROWDATA>") - 10, 9000, ' ');
             WriteBytes(Xml(), xml);
         },
         RetypeStatus::RowDataMissing},
        {"protected",
         [&] { ASSERT_EQ(storage::WriteMark(Par(), storage::Mark::ReadOnly, 'P'), storage::FileStatus::Ok); },
         RetypeStatus::Protected},
        {"ciphered", [&] { WriteBytes(File("B.cip"), "ciphered bytes"); }, RetypeStatus::Ciphered},
        {"no parameter file", [&] { fs::remove(Par()); }, RetypeStatus::ParameterOpenFailed},
        {"no data file", [&] { fs::remove(Xml()); }, RetypeStatus::DataOpenFailed},
        {"rows the engine cannot read",
         [&] {
             std::string xml = ReadBytes(Xml());
             // The closing tags are written back to keep the XML well formed, which leaves the
             // unknown F99 as the trouble.
             xml.replace(xml.find("<ROWDATA>"), std::string::npos,
                         "<ROWDATA><ROW F99=\"1\"/></ROWDATA></DATAPACKET>");
             WriteBytes(Xml(), xml);
         },
         RetypeStatus::DataUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory(dir.Path() / c.what);
        // Build comes first because setUp spoils the files it makes. The snapshot follows both, so
        // it already contains the damage, and a difference can come only from RetypeDatabase.
        Build(dir.Path() / c.what);
        c.setUp();
        const auto before = test::FolderFiles(folder);
        const RetypeResult result = RetypeDatabase(Request({{4, FieldType::Number}}));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(test::FolderFiles(folder), before);
        EXPECT_FALSE(DescribeRetype(result, 'E').text.empty());
    }
}

TEST_F(RetypeTest, AFailureAfterTheRenamePutsTheOldFileBack) {
    const struct {
        const char* what;
        const char* templateBytes;  // nullptr: no template at all
    } cases[] = {{"template missing", nullptr}, {"not a data template", "<?xml version=\"1.0\"?><x/>"}};
    WriteBytes(Bak2(), "an older backup");
    // Both cases use the one database from SetUp, without a rebuild, so the second also relies on
    // the first having put everything back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string oldXml = ReadBytes(Xml());
        const std::string oldPar = ReadBytes(Par());
        const fs::path install = dir.Path() / c.what;
        fs::create_directory(install);
        if (c.templateBytes) WriteBytes((install / kDataTemplateName).string(), c.templateBytes);
        Retyping request = Request({{4, FieldType::Number}});
        // Request fills in the usual data folder, so the substitute must be set after it.
        request.installFolder = install.string();

        const RetypeResult result = RetypeDatabase(request);
        EXPECT_EQ(result.status, RetypeStatus::TemplateCopyFailed);
        EXPECT_FALSE(result.restoreFailed);
        EXPECT_EQ(ReadBytes(Xml()), oldXml);
        EXPECT_EQ(ReadBytes(Par()), oldPar);
        // The previous backup is kept, and nothing else is left beside the files.
        EXPECT_EQ(ReadBytes(Bak2()), "an older backup");
        EXPECT_FALSE(fs::exists(Xml() + ".retype0"));
        EXPECT_EQ(DescribeRetype(result, 'F').text, "Erreur : Impossible de copier le fichier REF");
    }
}

}  // namespace
}  // namespace morvane::definition
