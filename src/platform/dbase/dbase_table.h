#pragma once
// dBase tables read record by record as text: dBase II, III, IV, 5 and 7,
// FoxBase, FoxPro and Visual FoxPro, with their .dbt and .fpt memo files.
// Values come as the import writes them: Windows-1252 text, numbers and dates
// by the rule of base/value_text.h, logical values as "T" or "F", a null or
// blank value empty. The hidden _NullFlags field of Visual FoxPro is no field.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbase/code_page.h"

namespace morvane::dbase {

struct Field {
    std::string Name;  // Windows-1252
    char Type = 'C';
    int Length = 0;
    int Decimals = 0;
};

enum class TableError : std::uint8_t {
    None,
    CannotOpen,   // the file cannot be opened or read
    NotATable,    // its first bytes are not those of a dBase table
    Damaged,      // sizes in the header that do not fit each other or the file
    MemoDamaged,  // a memo pointer or memo length outside the memo file
};

class Table {
public:
    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Opens the table and its memo file (same name, .dbt or .fpt in any case).
    // Numbers and dates follow languageFlag.
    [[nodiscard]] TableError Open(const std::filesystem::path& path, char languageFlag);
    // The same from bytes in memory (the fuzz target): memo is the content of
    // the memo file, nullopt when there is none.
    [[nodiscard]] TableError OpenBytes(std::string table, std::optional<std::string> memo, bool foxProMemo,
                                       char languageFlag);
    void Close();

    TableError Error() const { return error_; }
    // English: what is wrong, for the message naming ErrorPath.
    const std::string& ErrorDetail() const { return errorDetail_; }
    // The table or its memo file.
    const std::filesystem::path& ErrorPath() const { return errorPath_; }

    const std::vector<Field>& Fields() const { return fields_; }
    // Records in the file, deleted ones included.
    std::uint32_t RecordCount() const { return recordCount_; }
    int CodePageNumber() const { return codePage_ ? codePage_->Number() : 0; }
    // The table has memo fields but no memo file: their values are empty.
    bool MemoFileMissing() const { return memoMissing_; }
    // Values are cut to this many bytes (after conversion); 0 for no limit.
    void SetValueLimit(std::size_t bytes) { valueLimit_ = bytes; }

    enum class Step : std::uint8_t { Record, End, Failed };
    // The next record that is not deleted, one text per field. Failed leaves
    // the reason in Error().
    [[nodiscard]] Step Next(std::vector<std::string>& values);
    // The value of field i in the last record had characters that
    // Windows-1252 has no place for ('?' in their place).
    bool LostCharacters(std::size_t i) const { return i < lost_.size() && lost_[i] != 0; }
    // Records passed so far, deleted ones included.
    std::uint32_t RecordsRead() const { return nextRecord_; }

private:
    struct Column;
    struct Descriptor;
    struct DescriptorPlacement;
    enum class Layout : std::uint8_t { DBase2, DBase3, DBase7, VisualFoxPro };
    enum class MemoKind : std::uint8_t { None, Dbt, Fpt };

    TableError Fail(TableError error, const std::filesystem::path& path, std::string detail);
    void Reset(const std::filesystem::path& path, char languageFlag);
    TableError ReadStructure(std::uint64_t fileSize);
    TableError ReadHeader(std::uint64_t fileSize);
    TableError ReadFixedHeader(std::uint64_t fileSize, DescriptorPlacement& placement);
    TableError ReadDescriptors(const std::vector<char>& header, DescriptorPlacement placement,
                               std::vector<Descriptor>& descriptors);
    TableError CheckFieldSizes(const std::vector<Descriptor>& descriptors, std::uint64_t fileSize,
                               bool& wideCharacters);
    void AddColumns(const std::vector<Descriptor>& descriptors, bool wideCharacters);
    bool HasMemoFields() const;
    void SetUpMemo(std::unique_ptr<std::istream> memo, std::uint64_t size, MemoKind kind);
    bool FillBuffer();
    void GuessCodePageFromRecords();
    bool ReadValue(const Column& column, const char* record, std::string& out);
    bool NullFlag(const char* record, int bit) const;
    std::string_view VarCharBytes(const Column& column, const char* record, std::string_view raw) const;
    bool ReadMemoField(std::string_view raw, std::string& out);
    bool ReadMemo(std::uint64_t block, std::string& out);
    void AppendText(std::string_view text, std::string& out);
    void Cut(std::string& text) const;

    std::filesystem::path path_;
    std::unique_ptr<std::istream> file_;
    std::unique_ptr<std::istream> memo_;
    std::filesystem::path memoPath_;
    std::uint64_t memoSize_ = 0;
    std::uint32_t memoBlockSize_ = 512;
    MemoKind memoKind_ = MemoKind::None;
    bool memoMissing_ = false;
    Layout layout_ = Layout::DBase3;
    std::uint8_t version_ = 0;
    std::uint8_t languageDriver_ = 0;
    std::string driverName_;
    std::uint32_t recordCount_ = 0;
    std::uint32_t headerLength_ = 0;
    std::uint32_t recordLength_ = 0;
    std::vector<Field> fields_;
    std::vector<Column> columns_;
    int nullFlagsOffset_ = -1;  // in the record, -1 when there is none
    int nullFlagsLength_ = 0;
    std::optional<CodePage> codePage_;
    char languageFlag_ = 'F';
    std::size_t valueLimit_ = 0;
    TableError error_ = TableError::None;
    std::string errorDetail_;
    std::filesystem::path errorPath_;

    std::vector<char> buffer_;
    std::size_t bufferRecords_ = 0;
    std::size_t bufferNext_ = 0;
    std::uint32_t nextRecord_ = 0;
    std::uint32_t loadedUpTo_ = 0;  // records read from the file into buffers
    std::vector<char> lost_;        // per field of the last record
    char* converting_ = nullptr;    // the flag of the value being read
};

}  // namespace morvane::dbase
