/*
 * Opens a zip held in memory with libzip and gives its entries whole or piece by piece. Open keeps
 * the bytes and fills lowerNames_, whose positions are libzip's entry indexes; Has, Read and
 * Stream find names there through Locate. Read and Stream make the same checks on encryption and
 * stated size before inflating, then count the real bytes against maxSize. An Entry reads from the
 * archive's own bytes, so the archive has to stay alive while the entry is read.
 */
#include "platform/workbook/zip_archive.h"

#include <zip.h>

#include <algorithm>

namespace morvane::workbook {

namespace {

// Folds only ASCII A to Z, so the result does not depend on the locale and bytes of 128 and up
// stay as they are.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

zip_t* Handle(void* p) {
    return static_cast<zip_t*>(p);
}

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::Open(std::string bytes, std::string& error) {
    std::unique_ptr<ZipArchive> archive(new ZipArchive);
    archive->bytes_ = std::move(bytes);
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 means libzip neither copies nor frees the buffer. The bytes are therefore moved into
    // the archive first and stay there as long as zip_ is open.
    zip_source_t* src = zip_source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &zerr);
    if (!src) {
        error = zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return nullptr;
    }
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    if (!z) {
        error = zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        zip_source_free(src);
        return nullptr;
    }
    zip_error_fini(&zerr);
    archive->zip_ = z;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // A null name still takes a place, or the positions after it would no longer match
        // libzip's indexes.
        archive->lowerNames_.push_back(name ? Lower(name) : std::string());
    }
    return archive;
}

ZipArchive::~ZipArchive() {
    if (zip_) zip_discard(Handle(zip_));
}

long ZipArchive::Locate(std::string_view name) const {
    // Part names may be given with a leading slash.
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    std::string wanted = Lower(name);
    // Of names that differ only in case, the first in archive order wins.
    for (std::size_t i = 0; i < lowerNames_.size(); ++i)
        if (lowerNames_[i] == wanted) return static_cast<long>(i);
    return -1;
}

bool ZipArchive::Has(std::string_view name) const {
    return Locate(name) >= 0;
}

ZipArchive::Status ZipArchive::Read(std::string_view name, std::string& out, std::size_t maxSize) const {
    out.clear();
    long index = Locate(name);
    if (index < 0) return Status::Missing;
    auto idx = static_cast<zip_uint64_t>(index);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(Handle(zip_), idx, 0, &st) != 0) return Status::Damaged;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return Status::Encrypted;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > maxSize) return Status::TooLarge;
    zip_file_t* f = zip_fopen_index(Handle(zip_), idx, 0);
    if (!f) return Status::Damaged;
    if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(st.size));
    char buf[65536];
    Status status = Status::Ok;
    for (;;) {
        zip_int64_t got = zip_fread(f, buf, sizeof buf);
        if (got < 0) {
            status = Status::Damaged;
            break;
        }
        if (got == 0) break;
        // The stated size may be absent or wrong, so real bytes are counted too. With maxSize
        // 100000, a first block of 65536 is kept; a second of 40000 would make 105536 and ends as
        // TooLarge.
        if (out.size() + static_cast<std::size_t>(got) > maxSize) {
            status = Status::TooLarge;
            break;
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
    zip_fclose(f);
    if (status != Status::Ok) out.clear();
    return status;
}

std::unique_ptr<ZipArchive::Entry> ZipArchive::Stream(std::string_view name, std::size_t maxSize,
                                                      Status& status) const {
    long index = Locate(name);
    // The status is set ahead of each test, so that an early return already carries its reason.
    status = Status::Missing;
    if (index < 0) return nullptr;
    auto idx = static_cast<zip_uint64_t>(index);
    zip_stat_t st;
    zip_stat_init(&st);
    status = Status::Damaged;
    if (zip_stat_index(Handle(zip_), idx, 0, &st) != 0) return nullptr;
    status = Status::Encrypted;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return nullptr;
    status = Status::TooLarge;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > maxSize) return nullptr;
    status = Status::Damaged;
    zip_file_t* f = zip_fopen_index(Handle(zip_), idx, 0);
    if (!f) return nullptr;
    std::unique_ptr<Entry> entry(new Entry);
    entry->file_ = f;
    entry->left_ = maxSize;
    entry->maxSize_ = maxSize;
    status = Status::Ok;
    return entry;
}

ZipArchive::Entry::~Entry() {
    if (file_) zip_fclose(static_cast<zip_file_t*>(file_));
}

std::size_t ZipArchive::Entry::ReadSome(char* out, std::size_t size) {
    // A failure is final: later calls give 0 again and the first reason stays.
    if (!file_ || !failure_.empty()) return 0;
    zip_int64_t got = zip_fread(static_cast<zip_file_t*>(file_), out, size);
    if (got < 0) {
        failure_ = "the part cannot be inflated";
        return 0;
    }
    const auto n = static_cast<std::size_t>(got);
    // The block is already in out, but returning 0 tells the caller to take none of it. With
    // maxSize 100, a block of 60 leaves 40, and a next one of 50 fails.
    if (n > left_) {
        tooLarge_ = true;
        failure_ = "the part inflates past the " + std::to_string(maxSize_) + " bytes a part may take";
        return 0;
    }
    left_ -= n;
    return n;
}

}  // namespace morvane::workbook
