/*
 * Checks database creation byte by byte against the two template files, then its refusals and its
 * messages. The first test builds the expected files by patching copies of the templates at fixed
 * offsets, so a stray write by CreateDatabase shows up as a difference, and then loads the data
 * file to prove that it still parses. The refusal table compares the target folder before and
 * after each failed call. The last test passes hand-made results to DescribeCreate and needs no
 * files.
 */
#include "definition/create_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "definition_fixture.h"
#include "platform/dataset/dataset.h"
#include "support/test_files.h"

namespace morvane::definition {
namespace {

namespace fs = std::filesystem;
using storage::FieldType;
using test::FolderNames;
using test::ReadBytes;
using test::TempDir;
using test_support::TemplateBytes;

// Gives the four bytes of v with the lowest first, as the width slots hold them: 600 is 0x258 and
// becomes 58 02 00 00.
std::string Le32(std::int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return s;
}

// Builds a 15-byte label slot of label, one NUL and blanks, so "Ville" gives 5 letters, the NUL
// and 9 blanks. A 15-character label fills the slot and gets no NUL. A longer one must not be
// passed, since it would lengthen the slot and shift the rest of the expected file.
std::string Padded(const std::string& label) {
    std::string slot(15, ' ');
    slot.replace(0, label.size(), label);
    if (label.size() < 15) slot[label.size()] = '\0';
    return slot;
}

TEST(CreateDatabase, WritesLabelsWidthsTypesAndDeclarationsOverTheTemplates) {
    TempDir dir;
    NewDatabase request;
    request.installFolder = test::DataDir();
    request.basePath = dir.File("Clients");
    request.labels[0] = "Soci\xE9t\xE9";
    request.labels[1] = "Ville";
    request.labels[2] = "ABCDEFGHIJKLMNO";  // 15 characters: no terminator
    request.labels[4] = "Age";
    request.labels[21] = "Notes";
    request.types[4] = FieldType::Number;   // F05
    request.types[11] = FieldType::Number;  // F12, a number field without a label
    request.types[20] = FieldType::Number;  // F21, the last slot
    request.types[21] = FieldType::Number;  // F22 has no type choice: stays text
    // Eleven entries for F01 to F11, then one for the photo column. Text that is no number and an
    // empty entry both fall back to 145, 999 is capped at 600, and 80 and 7 pass unchanged.
    request.widthEntries = {"abc", "999", "80", "", "145", "145", "145", "145", "145", "145", "7", "20"};

    const CreateResult result = CreateDatabase(request);
    ASSERT_EQ(result.status, CreateStatus::Created);
    EXPECT_EQ(result.parameterPath, request.basePath + ".par");
    EXPECT_EQ(result.dataPath, request.basePath + ".xml");

    // Every byte not listed here must be the template's.
    std::string par = TemplateBytes(kParameterTemplateName);
    const std::int32_t widths[22] = {145, 600, 80,  145, 145, 145, 145, 145, 145, 145, 7,
                                     145, 145, 145, 145, 145, 145, 145, 145, 145, 145, 145};
    for (int k = 0; k < 22; ++k) {
        // Field k owns 80 bytes, with its type word at 20 + 80k, its label at 41 + 80k and its
        // width at 57 + 80k. For k = 2 the label starts at 201.
        par.replace(41 + 80 * k, 15, Padded(request.labels[k]));
        par.replace(57 + 80 * k, 4, Le32(widths[k]));
    }
    // The photo field follows as k = 22, since 41 + 80 * 22 = 1801 and 57 + 80 * 22 = 1817. Its
    // label is padded with blanks alone, without the NUL that Padded adds.
    par.replace(1801, 15, "PHOTO          ");
    par.replace(1817, 4, Le32(20));
    for (int k : {4, 11, 20}) par.replace(20 + 80 * k, 6, "integr");
    const std::string written = ReadBytes(result.parameterPath);
    EXPECT_EQ(written, par);
    EXPECT_EQ(written.substr(201, 15), "ABCDEFGHIJKLMNO");
    // An empty label still rewrites its slot, here that of F04. The length argument is needed
    // because the NUL would otherwise end the literal at zero characters.
    EXPECT_EQ(written.substr(281, 15), std::string("\0", 1) + std::string(14, ' '));
    EXPECT_EQ(written.substr(1700, 6), "string");

    std::string xml = TemplateBytes(kDataTemplateName);
    // The declaration of field index k sits at 149 + 57 * (k - 1), which puts F05 at 320, F12 at
    // 719 and F21 at 1232. The trailing blanks keep the new text at 55 bytes, so later offsets do
    // not shift.
    xml.replace(149 + 57 * 3, 55, "<FIELD attrname=\"F05\" fieldtype=\"r8\"/>                 ");
    xml.replace(149 + 57 * 10, 55, "<FIELD attrname=\"F12\" fieldtype=\"r8\"/>                 ");
    xml.replace(1232, 55, "<FIELD attrname=\"F21\" fieldtype=\"r8\"/>                 ");
    EXPECT_EQ(ReadBytes(result.dataPath), xml);

    dataset::Dataset data;
    data.LoadFromFile(result.dataPath);
    ASSERT_EQ(data.FieldCount(), 23);
    EXPECT_EQ(data.RecordCount(), 0);
    for (int f = 0; f < 23; ++f) {
        const bool number = f == 4 || f == 11 || f == 20;
        EXPECT_EQ(data.Field(f).kind, number ? dataset::FieldKind::Number : dataset::FieldKind::Text) << f;
    }
}

TEST(CreateDatabase, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(NewDatabase&, TempDir&)> setUp;
        CreateStatus status;
        const char* named;  // file the message names, relative to the folder
    };
    const std::vector<Case> cases = {
        {"no F01 label", [](NewDatabase& r, TempDir&) { r.labels[0].clear(); }, CreateStatus::NamesMissing,
         ""},
        {"no F02 label", [](NewDatabase& r, TempDir&) { r.labels[1].clear(); }, CreateStatus::NamesMissing,
         ""},
        {"data file exists", [](NewDatabase&, TempDir& d) { test::WriteBytes(d.File("B.xml"), "old"); },
         CreateStatus::AlreadyExists, "B.xml"},
        {"ciphered file exists", [](NewDatabase&, TempDir& d) { test::WriteBytes(d.File("B.cip"), "old"); },
         CreateStatus::AlreadyExists, "B.cip"},
        {"parameter file exists", [](NewDatabase&, TempDir& d) { test::WriteBytes(d.File("B.par"), "old"); },
         CreateStatus::AlreadyExists, "B.par"},
        {"no parameter template",
         [](NewDatabase& r, TempDir& d) {
             fs::create_directory(d.Path() / "install");
             fs::copy_file(fs::path(test::DataDir()) / kDataTemplateName,
                           d.Path() / "install" / kDataTemplateName);
             r.installFolder = d.File("install");
         },
         CreateStatus::CannotCreate, "B.par"},
        {"no data template",
         [](NewDatabase& r, TempDir& d) {
             fs::create_directory(d.Path() / "install");
             fs::copy_file(fs::path(test::DataDir()) / kParameterTemplateName,
                           d.Path() / "install" / kParameterTemplateName);
             r.installFolder = d.File("install");
         },
         CreateStatus::CannotCreate, "B.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        NewDatabase request;
        request.installFolder = test::DataDir();
        request.basePath = dir.File("B");
        request.labels[0] = "Nom";
        request.labels[1] = "Ville";
        // setUp runs after the defaults so that it can undo them, and before the snapshot so that
        // the files it plants count as already there.
        c.setUp(request, dir);
        const auto before = FolderNames(dir.Path());
        std::map<std::string, std::string> bytes;
        for (const auto& name : before)
            if (fs::is_regular_file(dir.Path() / name)) bytes[name] = ReadBytes(dir.File(name));

        const CreateResult result = CreateDatabase(request);
        EXPECT_EQ(result.status, c.status);
        // In the case without a data template this also demands that no B.par is left behind,
        // although the template for that file was found.
        EXPECT_EQ(FolderNames(dir.Path()), before);
        for (const auto& [name, content] : bytes) EXPECT_EQ(ReadBytes(dir.File(name)), content) << name;
        if (*c.named) {
            EXPECT_EQ(result.path, dir.File(c.named));
        }
    }
}

TEST(CreateDatabase, MessagesNameTheFileInBothLanguages) {
    CreateResult exists{CreateStatus::AlreadyExists, "C:\\db\\B.xml", "", ""};
    EXPECT_EQ(DescribeCreate(exists, 'E').text,
              "The database \nC:\\db\\B.xml\nalready exist.\nDestroy it or choose another name.");
    // The literal is split after \xE9 because a hex escape takes in the hex digits that follow,
    // and the e of "es" is one.
    EXPECT_EQ(DescribeCreate(exists, 'F').text,
              "La base de donn\xE9"
              "es \nC:\\db\\B.xml\nexiste d\xE9ja.\nD\xE9truisez la ou choisissez un autre nom.");
    EXPECT_EQ(DescribeCreate(exists, 'F').kind, MessageKind::Error);
    const Report done = DescribeCreate({CreateStatus::Created, "B.xml", "", ""}, 'E');
    EXPECT_EQ(done.kind, MessageKind::Information);
    EXPECT_EQ(done.text.rfind("The database :\nB.xml\nhas been successfully created.", 0), 0u);
    EXPECT_EQ(DescribeCreate({CreateStatus::SeekFailed, "B.par", "", ""}, 'F').text,
              "Seek failure on B.par\n\nError 30 bis");
}

}  // namespace
}  // namespace morvane::definition
