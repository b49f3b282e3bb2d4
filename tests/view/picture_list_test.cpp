/*
 * Checks how a record's picture value is split into ten entries and how each entry is matched to a
 * file on disk. The list tests cover reading, counting and writing the bar-separated text. The
 * file tests use two scratch folders, one as the database's folder and one as an unrelated place,
 * to check lookup and classification. Format tests show that content decides what a file is, while
 * the name's ending mostly serves to choose a placeholder.
 */
#include "view/picture_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"
#include "view/picture_file.h"

namespace morvane::view {
namespace {

using test::DataDir;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

// Positions count from 1, so {3, "b.doc"} fills index 2; positions not given stay empty.
PictureEntries Entries(std::initializer_list<std::pair<int, std::string>> set) {
    PictureEntries e;
    for (const auto& [k, text] : set) e[static_cast<std::size_t>(k - 1)] = text;
    return e;
}

TEST(PictureListTest, ReadsEachFormOfTheValue) {
    struct Case {
        std::string value;
        PictureEntries expected;
        int count;
    };
    const Case cases[] = {
        {"", {}, 0},
        // A single path is entry 1 whole, even one character long.
        {"C:\\p\\a.jpg", Entries({{1, "C:\\p\\a.jpg"}}), 1},
        {"x", Entries({{1, "x"}}), 1},
        {"|a.jpg", Entries({{1, "a.jpg"}}), 1},
        {"|a.jpg|", Entries({{1, "a.jpg"}}), 1},
        {"|a.jpg||b.doc|||||||", Entries({{1, "a.jpg"}, {3, "b.doc"}}), 2},
        {"||||||||||z.png", Entries({{10, "z.png"}}), 1},
        // One-character entries are empty; two characters count.
        {"|a|bc|d||||||e|f", Entries({{2, "bc"}}), 1},
        // Parts past the tenth are ignored.
        {"|1.jpg|2.jpg|3.jpg|4.jpg|5.jpg|6.jpg|7.jpg|8.jpg|9.jpg|10.jpg|11.jpg",
         Entries({{1, "1.jpg"},
                  {2, "2.jpg"},
                  {3, "3.jpg"},
                  {4, "4.jpg"},
                  {5, "5.jpg"},
                  {6, "6.jpg"},
                  {7, "7.jpg"},
                  {8, "8.jpg"},
                  {9, "9.jpg"},
                  {10, "10.jpg"}}),
         10},
        {"||||||||||", {}, 0},
        {"|", {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadPictureList(c.value), c.expected) << c.value;
        EXPECT_EQ(CountPictureEntries(c.value), c.count) << c.value;
        // The first entry means position 1, not the first one filled: for "||||||||||z.png" the
        // result is empty, although one entry is counted.
        EXPECT_EQ(FirstPictureEntry(c.value), c.expected[0]) << c.value;
    }
}

TEST(PictureListTest, WritesTenBarsAndReadsBackWhatItWrote) {
    EXPECT_EQ(WritePictureList({}), "");
    // Each of the ten entries is preceded by its bar, empty ones included: two names with their
    // bars and eight more bars. The fixed count keeps every entry at its position when the text is
    // read again.
    EXPECT_EQ(WritePictureList(Entries({{1, "a.jpg"}, {2, "b.doc"}})), "|a.jpg|b.doc||||||||");
    EXPECT_EQ(WritePictureList(Entries({{1, "a.jpg"}, {3, "c.jpg"}})), "|a.jpg||c.jpg|||||||");
    EXPECT_EQ(WritePictureList(Entries({{10, "j.bmp"}})), "||||||||||j.bmp");

    // Fills the first and last positions with a gap between them, and includes a space, slashes, a
    // colon and backslashes, so that a shifted position or an altered character would show.
    const PictureEntries some = Entries({{1, "/home/u/a b.jpg"}, {3, "c.jpg"}, {10, "C:\\x\\y.doc"}});
    const std::string written = WritePictureList(some);
    EXPECT_EQ(std::count(written.begin(), written.end(), '|'), 10);
    EXPECT_EQ(ReadPictureList(written), some);
    EXPECT_EQ(CountPictureEntries(written), 3);

    // A single path read and written again takes the list shape.
    EXPECT_EQ(WritePictureList(ReadPictureList("C:\\p\\a.jpg")), "|C:\\p\\a.jpg|||||||||");
    // A one-character entry is written back as empty.
    EXPECT_EQ(WritePictureList(ReadPictureList("|a.jpg|b|c.jpg")), "|a.jpg||c.jpg|||||||");
}

class PictureFileTest : public ::testing::Test {
protected:
    // A few leading bytes are enough, since these tests look at the header and do not decode a
    // picture. b.jpg lies in the subfolder alone and c.png outside the database's folder, so
    // finding either one shows which rule was applied.
    void SetUp() override {
        fs::create_directories(db_.Path() / "photos");
        WriteBytes(db_.File("a.jpg"), "\xFF\xD8\xFF\xE0 jpeg");
        WriteBytes(db_.File("photos/b.jpg"), "\xFF\xD8\xFF\xE0 jpeg");
        WriteBytes(elsewhere_.File("c.png"), "\x89PNG\r\n\x1A\n....");
    }
    TempDir db_, elsewhere_;
};

TEST_F(PictureFileTest, LooksUpAbsoluteRelativeAndBareNames) {
    const fs::path folder = db_.Path();
    struct Case {
        std::string entry;
        fs::path found;  // empty: not found
    };
    // The fallback tries the bare name directly in the database's folder and does not search below
    // it, which is why the D: path to b.jpg fails although photos/b.jpg exists. "photos" and ".."
    // do exist, but as folders, and so count as not found.
    const Case cases[] = {
        {"a.jpg", folder / "a.jpg"},
        {"photos/b.jpg", folder / "photos/b.jpg"},
        // Written on another machine: the file name alone, in the database's folder.
        {"C:\\Photos\\a.jpg", folder / "a.jpg"},
        {"/nowhere/at/all/a.jpg", folder / "a.jpg"},
        {"D:\\old\\photos\\b.jpg", fs::path()},
        // An absolute path that exists wins over a file of the same name beside the database.
        {elsewhere_.File("c.png"), elsewhere_.Path() / "c.png"},
        {"photos", fs::path()},
        {"photos/", fs::path()},
        {"..", fs::path()},
        {"missing.jpg", fs::path()},
    };
    for (const Case& c : cases) {
        const PictureFileLookup lookup = LookUpPictureFile(c.entry, folder);
        EXPECT_EQ(lookup.Found, !c.found.empty()) << c.entry;
        // A failed lookup may still carry a path, so the path is compared here for found entries
        // alone; the checks after the loop cover the others.
        if (!c.found.empty()) {
            EXPECT_EQ(lookup.Path, c.found) << c.entry;
        }
    }
    // Not found: the place the entry names first, for the messages.
    EXPECT_EQ(LookUpPictureFile("missing.jpg", folder).Path, folder / "missing.jpg");
    EXPECT_EQ(LookUpPictureFile("/x/y.jpg", folder).Path, fs::path("/x/y.jpg"));
    EXPECT_TRUE(LookUpPictureFile("", folder).Path.empty());
}

TEST_F(PictureFileTest, RelativeEntriesNeverUseTheCurrentFolder) {
    const fs::path before = fs::current_path();
    // Moves to the folder that really holds c.png, so a lookup that fell back on the current
    // folder would succeed and fail the test.
    fs::current_path(elsewhere_.Path());
    EXPECT_FALSE(LookUpPictureFile("c.png", db_.Path()).Found);
    // An empty database folder joined to a relative name would leave just that name, which the
    // system resolves against the current folder; it must count as not found.
    EXPECT_FALSE(LookUpPictureFile("c.png", fs::path()).Found);
    EXPECT_TRUE(LookUpPictureFile("a.jpg", db_.Path()).Found);
    // The current folder belongs to the whole process, and this one is removed when the fixture is
    // destroyed. The checks above use EXPECT, so a failed one still lets the run get here.
    fs::current_path(before);
}

TEST_F(PictureFileTest, DatabaseFolderIsTheDataFilesFolder) {
    // Base.xml is not created by the fixture, so the answer has to come from the path alone.
    EXPECT_EQ(DatabaseFolder(db_.File("Base.xml")), db_.Path());
    EXPECT_TRUE(DatabaseFolder("").empty());
}

TEST(PictureFormatTest, HeaderDecidesAndNameOnlyPicksThePlaceholder) {
    EXPECT_EQ(PictureFormatOfHeader("\xFF\xD8\xFF\xDB"), PictureFormat::Jpeg);
    // The length is given because the bytes include zeros, at which a plain C string would end.
    EXPECT_EQ(PictureFormatOfHeader(std::string("\x89PNG\r\n\x1A\n\0\0", 10)), PictureFormat::Png);
    EXPECT_EQ(PictureFormatOfHeader("GIF89a...."), PictureFormat::Gif);
    EXPECT_EQ(PictureFormatOfHeader(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), PictureFormat::Webp);
    // The same RIFF start as the case above; bytes 8 to 11 decide, and "WAVE" there means sound.
    EXPECT_EQ(PictureFormatOfHeader(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)), PictureFormat::None);
    // The letters BM alone are not enough, as the text in the next check shows. This header also
    // has the pixel offset 54 at byte 10 and the header size 40 at byte 14.
    EXPECT_EQ(PictureFormatOfHeader(std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18)),
              PictureFormat::Bmp);
    EXPECT_EQ(PictureFormatOfHeader("BM is how this letter starts"), PictureFormat::None);
    EXPECT_EQ(PictureFormatOfHeader(""), PictureFormat::None);
    EXPECT_EQ(PictureFormatOfFile(DataDir() + "/Smiley.bmp"), PictureFormat::Bmp);
    EXPECT_EQ(PictureFormatOfFile(DataDir() + "/Smiley.jpg"), PictureFormat::Jpeg);
    EXPECT_EQ(PictureFormatOfFile(DataDir() + "/big-dog-barking.wav"), PictureFormat::None);

    struct Case {
        const char* entry;
        const char* placeholder;
    };
    // The ending is compared without regard to case and taken from the file name alone: in
    // "photos.jpg/readme" the dot belongs to a folder, so the general placeholder is used.
    for (const Case& c :
         {Case{"a.bmp", "Smiley.bmp"}, Case{"a.BMP", "Smiley.bmp"}, Case{"a.Jpg", "Smiley.jpg"},
          Case{"C:\\x\\a.jpeg", "Smiley.jpg"}, Case{"a.JPEG", "Smiley.jpg"}, Case{"a.png", "Smiley2.bmp"},
          Case{"a.doc", "Smiley2.bmp"}, Case{"photos.jpg/readme", "Smiley2.bmp"},
          Case{"noending", "Smiley2.bmp"}})
        EXPECT_STREQ(MissingFilePlaceholder(c.entry), c.placeholder) << c.entry;
}

// A file that exists is judged by its header first, so scan.doc is a picture. The name matters
// when the header is unknown, which separates broken.jpg from letter.doc, and when the file is
// missing.
TEST_F(PictureFileTest, ClassifiesByContent) {
    WriteBytes(db_.File("Photo.Jpeg"), "\xFF\xD8\xFF\xE0 jpeg");
    WriteBytes(db_.File("scan.doc"), "\xFF\xD8\xFF\xE0 a jpeg after all");
    WriteBytes(db_.File("letter.doc"), "Dear Sir");
    WriteBytes(db_.File("broken.jpg"), "not a jpeg at all");
    const fs::path folder = db_.Path();
    struct Case {
        const char* entry;
        PictureEntryKind kind;
        const char* placeholder;
    };
    const Case cases[] = {
        {"", PictureEntryKind::Empty, ""},
        {"Photo.Jpeg", PictureEntryKind::Picture, ""},
        {"scan.doc", PictureEntryKind::Picture, ""},
        {"letter.doc", PictureEntryKind::NotAPicture, "Smiley2.bmp"},
        // Its name says picture: a picture that cannot be decoded, shown as nothing.
        {"broken.jpg", PictureEntryKind::Picture, ""},
        {"gone.JPG", PictureEntryKind::Missing, "Smiley.jpg"},
        {"gone.bmp", PictureEntryKind::Missing, "Smiley.bmp"},
        {"gone.mp3", PictureEntryKind::Missing, "Smiley2.bmp"},
    };
    for (const Case& c : cases) {
        const PictureEntryFile file = ClassifyPictureEntry(c.entry, folder);
        EXPECT_EQ(file.Kind, c.kind) << c.entry;
        // A placeholder is named for missing files, by their ending, and for files that are not
        // pictures; an empty entry or a picture has none.
        EXPECT_EQ(file.Placeholder, c.placeholder) << c.entry;
    }
    EXPECT_EQ(ClassifyPictureEntry("Photo.Jpeg", folder).Format, PictureFormat::Jpeg);
    // Classification follows the same lookup as above: a path from another machine falls back to
    // the file of that name in the database's folder.
    EXPECT_EQ(ClassifyPictureEntry("C:\\elsewhere\\Photo.Jpeg", folder).Path, folder / "Photo.Jpeg");
}

}  // namespace
}  // namespace morvane::view
