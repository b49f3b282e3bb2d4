#pragma once
// The ROW elements of a saved data file read one after the other, without
// building the document: what the exports of a million rows need of the XML
// document component, at the speed of the file and in the memory of one row.
// Values are Windows-1252, as Element::Attribute gives them: references
// resolved, line breaks kept.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::xmldoc {

class RowReader {
public:
    // False when the file cannot be read or has no ROWDATA element; error tells why.
    bool Open(const std::filesystem::path& path, std::string* error = nullptr);

    enum class Step : std::uint8_t { Row, End, Failed };
    // The next ROW: the values of F01..F23 (empty when missing), valid until
    // the next call. Failed when the file is not well-formed there (Error()).
    [[nodiscard]] Step Next();
    const std::array<std::string_view, 23>& Values() const { return values_; }

    // The fields F01..F23 that the file declares in its header.
    const std::array<bool, 23>& Declared() const { return declared_; }

    const std::string& Error() const { return error_; }
    std::uint64_t FileSize() const { return fileSize_; }
    // Bytes of the file passed so far, for progress.
    std::uint64_t Position() const { return consumed_ + at_; }

private:
    bool Fill(std::size_t need);
    Step Fail(const std::string& what);
    bool DecodeValue(std::string_view raw, std::string& out);
    void MarkDeclared(std::string_view head);

    std::ifstream file_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t consumed_ = 0;  // bytes dropped from the front of the buffer
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool utf8_ = false;
    bool noRows_ = false;
    std::string error_;
    std::array<std::string, 23> decoded_;
    std::array<std::string_view, 23> values_{};
    std::array<bool, 23> declared_{};
};

}  // namespace morvane::xmldoc
