#pragma once
// The zip container of .xlsx and .ods files, read from memory with libzip.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/xml_reader.h"

namespace morvane::workbook {

class ZipArchive {
public:
    enum class Status { Ok, Missing, Encrypted, TooLarge, Damaged };

    // Null when bytes are not a zip archive; error then says why.
    static std::unique_ptr<ZipArchive> Open(std::string bytes, std::string& error);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Entry names are compared without regard to case, as OOXML part names are.
    bool Has(std::string_view name) const;
    // The whole entry, refused when it grows beyond maxSize bytes, so that a
    // small archive cannot expand into all the memory there is.
    Status Read(std::string_view name, std::string& out, std::size_t maxSize) const;

    // The entry inflated piece by piece, for parts too large to hold whole.
    // Reading fails once it grows beyond maxSize bytes; TooLarge() then says so.
    class Entry : public ByteSource {
    public:
        ~Entry() override;
        std::size_t ReadSome(char* out, std::size_t size) override;
        std::string Failure() const override { return failure_; }
        bool TooLarge() const { return tooLarge_; }

    private:
        friend class ZipArchive;
        Entry() = default;
        void* file_ = nullptr;
        std::size_t left_ = 0;
        std::size_t maxSize_ = 0;
        bool tooLarge_ = false;
        std::string failure_;
    };
    // Null, with the reason in status, when the entry cannot be opened.
    std::unique_ptr<Entry> Stream(std::string_view name, std::size_t maxSize, Status& status) const;

private:
    ZipArchive() = default;
    long Locate(std::string_view name) const;
    std::string bytes_;
    void* zip_ = nullptr;
    std::vector<std::string> lowerNames_;
};

}  // namespace morvane::workbook
