/*
 * Runs the convert16 command through the command line against a 16-field database and checks exit
 * status, output, error text and the identifier left on disk. SetUp copies both templates into a
 * temporary install folder and writes the old database into a work folder; Run then wraps each
 * test's arguments with the command name and that folder. The identifier shows the outcome: it
 * stays "Morvane V2.3" after a refusal and becomes "Morvane V2.7" after a conversion.
 */
#include <gtest/gtest.h>

#include "base/text_codec.h"
#include "base/texts.h"
#include "converter/sixteen_field_fixture.h"
#include "storage/cipher.h"
#include "storage/parameter_file.h"
#include "support/cli_run.h"

using namespace morvane;
using namespace morvane::converter::test_support;
namespace fs = std::filesystem;

namespace {

// The texts are held in ANSI but the command line prints UTF-8, so expected texts are recoded
// before comparing.
std::string Utf8(TextId id) {
    return AnsiToUtf8(Text(id, 'E'));
}

class Convert16Command : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Morvane_xml.ref", "Morvane_par.ref"})
            fs::copy_file(test::DataDir() + "/" + name, install.File(name));
        OldDatabase old;
        old.rows = SampleRows();
        WriteOldDatabase(Base(), old);
    }
    std::string Base() const { return work.File("Old"); }
    std::string Identifier() const {
        std::string id;
        EXPECT_EQ(storage::ReadIdentifier(fs::path(Base() + ".par"), id), storage::FileStatus::Ok);
        return id;
    }
    test::CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), "convert16");
        args.insert(args.end(), {"--install-folder", install.Path().string()});
        return test::Cli(args);
    }

    test::TempDir work, install;
};

TEST_F(Convert16Command, ConvertsAPlainDatabaseOnce) {
    test::CliResult r = Run({Base() + ".xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Utf8(TextId::ConvertDone) + "\n");
    EXPECT_EQ(Identifier(), "Morvane V2.7");

    // The same path now holds the converted database, which must be refused, not converted twice.
    r = Run({Base() + ".xml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Utf8(TextId::ConvertAlreadyTwentyTwo) + "\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(Convert16Command, ReadsACipheredDatabaseUnderItsKey) {
    ASSERT_EQ(storage::EncipherFile(Base() + ".xml", Base() + ".cip", "k3y", storage::kMinKdfLimits),
              storage::CipherStatus::kOk);
    fs::remove(Base() + ".xml");

    test::CliResult r = Run({Base() + ".cip"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Utf8(TextId::ConvertKeyInvalid) + "\n");
    r = Run({Base() + ".cip", "--key", "k4y"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Utf8(TextId::ConvertWrongPassword) + "\n");
    // Neither the missing nor the wrong key may have touched the parameter file.
    EXPECT_EQ(Identifier(), "Morvane V2.3");

    r = Run({Base() + ".cip", "--key", "k3y"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(Base() + ".16.cip"), std::string::npos) << r.out;
    EXPECT_EQ(Identifier(), "Morvane V2.7");
    EXPECT_TRUE(fs::exists(Base() + ".xml"));
}

TEST_F(Convert16Command, RefusesWithoutTemplatesOrFile) {
    fs::remove(install.File("Morvane_par.ref"));
    test::CliResult r = Run({Base() + ".xml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Utf8(TextId::ConvertParTemplateMissing) + "\n");
    EXPECT_EQ(Identifier(), "Morvane V2.3");
    // The missing template has to be noticed before the backup is made.
    EXPECT_FALSE(fs::exists(Base() + ".par.bak"));

    r = Run({work.File("Nothing.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Nothing.xml"), std::string::npos) << r.err;
    // Wrong usage gives 2, a refused conversion 1.
    EXPECT_EQ(test::Cli({"convert16"}).status, 2);
}

}  // namespace
