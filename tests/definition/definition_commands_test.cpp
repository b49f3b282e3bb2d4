/*
 * Runs the command-line program through its definition commands and checks the exit status, the
 * printed text and the files left on disk. The status tells the outcomes apart: 0 for done, 1 for
 * a refusal by the program, 2 for arguments it does not accept, 3 when it wants --yes before going
 * on. The first two tests are chains in which commands work on the files left by earlier ones, so
 * their order matters. The last test expects the folder to stay empty.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dataset/dataset.h"
#include "support/cli_run.h"
#include "support/test_files.h"

namespace morvane::definition {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;

using CliRun = test::CliResult;
using test::Cli;

TEST(DefinitionCommands, CreateRestructureRetypeDeleteOneDatabase) {
    TempDir dir;
    const std::string base = dir.File("Amis");
    const std::string xml = base + ".xml", par = base + ".par";
    const std::string install = "--install-folder=" + test::DataDir();

    CliRun r = Cli({"--lang", "en", "create", base, "--label", "F01=Nom", "--label", "F02=Prénom", "--label",
                    "F05=Âge", "--type", "F05=number", "--width", "F02=999", install});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("The database :\n" + xml + "\nhas been successfully created.", 0), 0u);
    // The accent takes one byte in the file, as in Windows-1252. The slot of F02 starts at 41 + 80
    // = 121 and its width at 57 + 80 = 137, where 999 shows up capped at 600, or 0x0258 with the
    // low byte first.
    EXPECT_EQ(ReadBytes(par).substr(121, 8), std::string("Pr\xE9nom\0 ", 8));
    EXPECT_EQ(ReadBytes(par).substr(137, 4), std::string("\x58\x02\0\0", 4));  // 600
    {
        dataset::Dataset data;
        data.LoadFromFile(xml);
        EXPECT_EQ(data.Field(4).kind, dataset::FieldKind::Number);
    }
    // Without --lang the refusal comes in French.
    r = Cli({"create", base, "--label", "F01=Nom", "--label", "F02=X", install});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("existe déja"), std::string::npos);

    r = Cli({"restructure", xml, "--label", "F06=Ville", "--cipher", "on"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The marks start at byte 13: P there for read-only, then C for cipher. Turning read-only on
    // below also blanks the S at byte 15 and leaves the C alone.
    EXPECT_EQ(ReadBytes(par).substr(13, 3), " CS");
    EXPECT_EQ(ReadBytes(par).substr(41 + 80 * 5, 6), std::string("Ville\0", 6));
    r = Cli({"restructure", xml, "--read-only", "on"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(par).substr(13, 3), "PC ");
    // A protected database takes no label change, and F06 is still "Ville" in the retype message
    // further down.
    r = Cli({"restructure", xml, "--label", "F06=Rue"});
    EXPECT_EQ(r.status, 2);

    // Retype and delete of a protected database are refused.
    r = Cli({"--lang", "en", "retype", xml, "--type", "F06=number", install});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("This data base is protected."), std::string::npos);
    r = Cli({"delete", xml, "--yes"});
    EXPECT_EQ(r.status, 1);
    // Read-only has to go off here, or the retype and the delete below would be refused again.
    ASSERT_EQ(Cli({"restructure", xml, "--read-only", "off", "--cipher", "off"}).status, 0);

    {
        dataset::Dataset data;
        data.LoadFromFile(xml);
        data.Append();
        data.SetFieldText(0, "Paul");
        // "Lyon" in F06 is the one value that the coming retype cannot turn into a number.
        data.SetFieldText(5, "Lyon");
        data.Post();
        data.SaveToFile(xml);
    }
    const std::string before = ReadBytes(xml);
    // Without --yes a retype that would lose values stops at its report, so the data file keeps
    // its bytes and no .bak2 appears. Once --yes is given, the same old bytes are found in .bak2.
    r = Cli({"--lang", "en", "retype", xml, "--type", "F06=number", install});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.rfind("The field \"Ville\" (F06) holds 1 value(s) that are not numbers.", 0), 0u);
    EXPECT_EQ(ReadBytes(xml), before);
    EXPECT_FALSE(fs::exists(xml + ".bak2"));
    r = Cli({"retype", xml, "--type", "F06=number", "--yes", install});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(xml + ".bak2"), before);
    EXPECT_EQ(ReadBytes(par).substr(20 + 80 * 5, 6), "integr");

    r = Cli({"delete", xml});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.rfind("ATTENTION !!! La base de données :\n" + xml, 0), 0u);
    EXPECT_TRUE(fs::exists(xml));
    r = Cli({"delete", xml, "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    // An empty folder means that the .par and the .bak2 went along with the data file.
    EXPECT_TRUE(test::FolderNames(dir.Path()).empty());
}

// Every command on a database, and the installation folder, in folders named
// with letters that Windows-1252 cannot hold.
TEST(DefinitionCommands, EveryCommandWorksInFoldersNamedOutsideWindows1252) {
    TempDir dir;
    const fs::path name(u8"Łódź-Ελλάδα-Киев-😀");
    const fs::path folder = dir.Path() / name, install = dir.Path() / "install" / name;
    fs::create_directories(folder);
    fs::create_directories(install);
    for (const char* file : {"Morvane_par.ref", "Morvane_xml.ref"})
        fs::copy_file(fs::path(test::DataDir()) / file, install / file);
    const std::string installOption = "--install-folder=" + install.string() + "/";
    const std::string base = (folder / "Base").string(), xml = base + ".xml", cip = base + ".cip";

    struct Step {
        std::vector<std::string> args;
        std::vector<std::string> present, absent;  // files afterwards
    };
    // Steps build on earlier ones: cipher makes the .cip that rows and decipher read, and decipher
    // has to leave the .xml that delete is given. Where both lists are empty, the exit status is
    // the whole check.
    const Step steps[] = {
        {{"create", base, "--label", "F01=Nom", "--label", "F02=Ville", "--label", "F05=Age", installOption},
         {xml, base + ".par"},
         {}},
        {{"info", xml}, {}, {}},
        {{"save", xml}, {xml}, {}},
        {{"retype", xml, "--type", "F05=number", "--yes", installOption}, {xml + ".bak2"}, {}},
        {{"restructure", xml, "--label", "F06=Rue"}, {}, {}},
        {{"cipher", xml, "--key", "ab12"}, {cip}, {}},
        {{"rows", cip, "--key", "ab12"}, {}, {}},
        {{"decipher", cip, "--key", "ab12"}, {xml}, {}},
        {{"delete", xml, "--yes"}, {}, {xml, base + ".par"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args[0]);
        const CliRun r = Cli(step.args);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& file : step.present) EXPECT_TRUE(fs::exists(file)) << file;
        for (const std::string& file : step.absent) EXPECT_FALSE(fs::exists(file)) << file;
    }
}

TEST(DefinitionCommands, UsageErrorsChangeNothing) {
    TempDir dir;
    const std::string install = "--install-folder=" + test::DataDir();
    const std::string base = dir.File("B");
    // Each entry breaks one rule: no type choice for F22 or F01, no width for F12, at most 15
    // characters in a label, no label for F23, two digits in a field name, known words after
    // --type and --lang, options that belong to the command, at least one change for restructure
    // and retype, no value after --yes. The last three name a database that does not exist, so
    // status 2 also shows that arguments are judged before files.
    const std::vector<std::vector<std::string>> bad = {
        {"create", base, "--label", "F01=A", "--label", "F02=B", "--type", "F22=number", install},
        {"create", base, "--label", "F01=A", "--label", "F02=B", "--type", "F01=number", install},
        {"create", base, "--label", "F01=A", "--label", "F02=B", "--width", "F12=80", install},
        {"create", base, "--label", "F01=A", "--label", "F02=ABCDEFGHIJKLMNOP", install},
        {"create", base, "--label", "F01=A", "--label", "F02=B", "--label", "F23=Photo", install},
        {"create", base, "--label", "F1=A", "--label", "F02=B", install},
        {"create", base, "--label", "F01=A", "--label", "F02=B", "--type", "F05=nombre", install},
        {"create", base, "--label", "F01=A", "--label", "F02=B", "--cipher", "on", install},
        {"create", base, "--label", "F01=A", "--label", "F02=B", "--unknown", install},
        {"--lang", "de", "create", base, "--label", "F01=A", "--label", "F02=B", install},
        {"restructure", base + ".xml"},
        {"retype", base + ".xml"},
        {"delete", base + ".xml", "--yes=no"},
    };
    for (const auto& args : bad) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << args[args[0] == "--lang" ? 3 : 2] << " " << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_EQ(Cli({"create", base, "--label", "F01=A", install}).status,
              1);  // F02 missing: the program's refusal
}

}  // namespace
}  // namespace morvane::definition
