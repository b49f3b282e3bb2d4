// Legacy Excel workbooks (.xls): the BIFF record stream, BIFF5 and BIFF8 in a
// compound file, and the single-sheet BIFF2 to BIFF4 files that stand alone.
// Cells keep the number format of their XF record, which tells dates from
// numbers and says how many decimals show.
#include <cstring>
#include <map>

#include "base/text_codec.h"
#include "platform/workbook/compound_file.h"
#include "platform/workbook/number_format.h"
#include "platform/workbook/readers.h"

namespace morvane::workbook {

namespace {

// Record ids of the BIFF versions. Where one kind of record has several ids, the layouts differ
// too, and the readers below use the id to pick offsets and length sizes: in byte strings, for
// example, kString2 has a one-byte length where kString has two.
enum Rec : std::uint16_t {
    kBof2 = 0x0009,
    kBof3 = 0x0209,
    kBof4 = 0x0409,
    kBof = 0x0809,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kCodePage = 0x0042,
    kDateMode = 0x0022,
    kFormat = 0x041E,
    kFormat2 = 0x001E,
    kXf = 0x00E0,
    kXf2 = 0x0043,
    kXf3 = 0x0243,
    kXf4 = 0x0443,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kNumber = 0x0203,
    kNumber2 = 0x0003,
    kInteger2 = 0x0002,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kLabel2 = 0x0004,
    kRString = 0x00D6,
    kBoolErr = 0x0205,
    kBoolErr2 = 0x0005,
    kFormula = 0x0006,
    kFormula3 = 0x0206,
    kFormula4 = 0x0406,
    kString = 0x0207,
    kString2 = 0x0007,
};

// The BIFF generations have different BOF ids. LoadGlobals tells the older versions by them, and
// CellReader counts BOF records to follow nested streams.
bool IsBof(std::uint16_t id) {
    return id == kBof || id == kBof2 || id == kBof3 || id == kBof4;
}

// Little-endian, and 0 when the field runs past the end of the data. Callers can therefore read
// fields before checking a record's size, but where 0 is also a real value they must check the
// size as well.
std::uint16_t U16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t U32(std::string_view b, std::size_t at) {
    if (at + 4 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

// Copied bytewise because the number may stand at any offset. The bytes are taken in the host's
// order, so this counts on a little-endian machine. Data that is too short gives 0.
double F64(std::string_view b, std::size_t at) {
    double v = 0;
    if (at + 8 <= b.size()) std::memcpy(&v, b.data() + at, 8);
    return v;
}

// Unpacks a number squeezed into 32 bits. Bit 1 says that the upper 30 bits are a signed integer;
// otherwise they are the top bits of a double whose other bits are zero. Bit 0 says that the
// result is to be divided by 100. So 0xC0E7 holds 12345 with both flags set and gives 123.45,
// while 0x3FF00000 gives 1.0.
double RkValue(std::uint32_t rk) {
    double v;
    if (rk & 2) {
        // The cast to a signed type comes before the shift so that negative integers keep their
        // sign: 0xFFFFFFFE gives -1.
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

// Takes a whole code point, not a UTF-16 unit: Chars joins surrogate pairs before it calls this.
void AppendUtf16(std::uint32_t cp, std::string& out) {
    morvane::AppendUtf8(out, static_cast<char32_t>(cp));
}

const char* ErrorText(std::uint8_t code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        case 0x2A:
            return "#N/A";
        default:
            return "#ERR!";
    }
}

// data is a view into the stream being walked, so a Record is good only while that string lives
// and stays unchanged.
struct Record {
    std::uint16_t id = 0;
    std::string_view data;
};

// Walks the records of a stream; a record that runs past the end ends it.
class RecordReader {
public:
    explicit RecordReader(std::string_view stream, std::size_t pos = 0) : s_(stream), pos_(pos) {}
    // A record is a two-byte id, a two-byte length and the body. The position moves only when the
    // whole record fits, so a failed call leaves the reader where it was, though r.id may already
    // hold the id of the cut record.
    bool Next(Record& r) {
        if (pos_ + 4 > s_.size()) return false;
        r.id = U16(s_, pos_);
        std::uint16_t len = U16(s_, pos_ + 2);
        if (pos_ + 4 + len > s_.size()) return false;
        r.data = s_.substr(pos_ + 4, len);
        pos_ += 4u + len;
        return true;
    }
    // Looks at the header alone: the body may still be cut short, so Next can fail after this has
    // succeeded.
    bool PeekId(std::uint16_t& id) const {
        if (pos_ + 4 > s_.size()) return false;
        id = U16(s_, pos_);
        return true;
    }

private:
    std::string_view s_;
    std::size_t pos_;
};

// A record with its CONTINUE records: strings that cross from one to the next
// restart their character data with a fresh flag byte.
class Pieces {
public:
    // Keeps a view, not a copy: the bytes must outlive the pieces.
    void Add(std::string_view p) { parts_.push_back(p); }
    void Reset() {
        parts_.clear();
        part_ = off_ = 0;
    }
    bool Exhausted() {
        Settle();
        return part_ >= parts_.size();
    }
    bool U8(std::uint8_t& v) {
        Settle();
        if (part_ >= parts_.size()) return false;
        v = static_cast<std::uint8_t>(parts_[part_][off_++]);
        return true;
    }
    bool U16(std::uint16_t& v) {
        std::uint8_t a, b;
        if (!U8(a) || !U8(b)) return false;
        v = static_cast<std::uint16_t>(a | b << 8);
        return true;
    }
    bool U32(std::uint32_t& v) {
        std::uint16_t a, b;
        if (!U16(a) || !U16(b)) return false;
        v = a | static_cast<std::uint32_t>(b) << 16;
        return true;
    }
    // May cross several pieces. When the data ends first it returns false, with everything up to
    // the end used up.
    bool Skip(std::uint64_t n) {
        while (n > 0) {
            Settle();
            if (part_ >= parts_.size()) return false;
            std::size_t avail = parts_[part_].size() - off_;
            std::size_t k = n < avail ? static_cast<std::size_t>(n) : avail;
            off_ += k;
            n -= k;
        }
        return true;
    }
    // cch UTF-16 characters, one or two bytes each as the flag says.
    bool Chars(std::uint32_t cch, bool highByte, std::string& out) {
        // Kept outside the loop over pieces, so that a surrogate pair split between two records is
        // still joined.
        std::uint32_t pendingHigh = 0;
        while (cch > 0) {
            if (part_ >= parts_.size()) return false;
            if (off_ >= parts_[part_].size()) {
                // Characters that go on in the next record start with its flag byte.
                ++part_;
                off_ = 0;
                if (part_ >= parts_.size() || parts_[part_].empty()) return false;
                // The width can change here: a string that began with two bytes per character may
                // go on with one, or the other way round.
                highByte = static_cast<std::uint8_t>(parts_[part_][0]) & 1;
                off_ = 1;
            }
            std::string_view p = parts_[part_];
            std::size_t width = highByte ? 2 : 1;
            // cch counts UTF-16 units, so a surrogate pair uses up two. Only units that lie wholly
            // in this piece are taken.
            while (cch > 0 && off_ + width <= p.size()) {
                std::uint32_t ch = static_cast<unsigned char>(p[off_]);
                if (highByte) ch |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[off_ + 1])) << 8;
                off_ += width;
                --cch;
                if (ch >= 0xD800 && ch <= 0xDBFF) {
                    if (pendingHigh) AppendUtf16(0xFFFD, out);
                    pendingHigh = ch;
                    continue;
                }
                if (ch >= 0xDC00 && ch <= 0xDFFF) {
                    // The pair 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
                    // low half without a high half before it becomes U+FFFD, as does a high half
                    // that something else follows.
                    AppendUtf16(
                        pendingHigh ? 0x10000 + ((pendingHigh - 0xD800) << 10) + (ch - 0xDC00) : 0xFFFD, out);
                    pendingHigh = 0;
                    continue;
                }
                if (pendingHigh) {
                    AppendUtf16(0xFFFD, out);
                    pendingHigh = 0;
                }
                // A NUL character comes out as U+FFFD, so the text holds no zero bytes.
                AppendUtf16(ch == 0 ? 0xFFFD : ch, out);
            }
            if (cch > 0 && off_ < p.size()) off_ = p.size();  // half a character: the next piece restarts
        }
        if (pendingHigh) AppendUtf16(0xFFFD, out);
        return true;
    }
    // An XLUnicodeRichExtendedString (cch is 16-bit, or 8-bit when short).
    bool RichString(std::string& out, bool shortLength = false) {
        out.clear();
        std::uint32_t cch;
        if (shortLength) {
            std::uint8_t n;
            if (!U8(n)) return false;
            cch = n;
        } else {
            std::uint16_t n;
            if (!U16(n)) return false;
            cch = n;
        }
        std::uint8_t flags;
        if (!U8(flags)) return false;
        // The two optional fields stand before the characters, the run count first, and each is
        // there only if its flag is set. Reading them out of order would shift all that follows.
        std::uint16_t runs = 0;
        std::uint32_t ext = 0;
        if ((flags & 0x08) && !U16(runs)) return false;
        if ((flags & 0x04) && !U32(ext)) return false;
        if (!Chars(cch, flags & 1, out)) return false;
        // Formatting runs, four bytes each, and the extension data follow the characters. They are
        // not used, but must be passed over so that the next string of the table is read from its
        // true start.
        return Skip(4ull * runs) && Skip(ext);
    }

private:
    // Moves past used-up and empty pieces without reading a flag byte, which suits plain fields,
    // runs and extension data. Chars does not call it, because it has to notice the boundary
    // itself to pick up the flag byte there.
    void Settle() {
        while (part_ < parts_.size() && off_ >= parts_[part_].size()) {
            ++part_;
            off_ = 0;
        }
    }
    std::vector<std::string_view> parts_;
    std::size_t part_ = 0;
    std::size_t off_ = 0;
};

class XlsWorkbook : public Workbook {
public:
    // Load keeps the workbook stream and reads the globals once; StreamSheet then walks a sheet's
    // records afresh on each call. sheets_ and sheetOffsets_ grow together, so that one index fits
    // both.
    XlsWorkbook() : Workbook(Format::Xls) {}
    bool Load(std::string bytes, ReadError& error, std::string& detail);
    ReadError StreamSheet(std::size_t index, CellSink& sink, std::string* detail) override;

private:
    class CellReader;

    bool LoadGlobals(ReadError& error, std::string& detail);
    // BIFF2 to BIFF4: a single worksheet, records and cells in one stream.
    bool LoadLoneWorksheet(RecordReader& records, const Record& bof, ReadError& error, std::string& detail);
    // The records of the globals after their BOF, up to their EOF.
    bool ReadGlobalRecords(RecordReader& records, ReadError& error, std::string& detail);
    void TakeGlobalRecord(const Record& r);
    void AddBoundSheet(std::string_view data);
    // The SST record and its CONTINUE records.
    void ReadSharedStrings(Pieces& sst);
    // Byte strings of BIFF2 to BIFF5 are in the workbook's code page.
    std::string ByteString(std::string_view bytes) const { return AnsiToUtf8(bytes); }
    // The text of a LABEL, RSTRING or STRING record body from at.
    std::string CellString(std::string_view data, std::size_t at, bool lengthIsByte) const;
    NumberStyle StyleOfXf(std::uint32_t xf) const;
    NumberStyle StyleOfFormatIndex(std::uint32_t index) const;
    // Takes row and column from 0, as the records have them, and hands them on from 1. Only date
    // and time styles go through the serial conversion, so a plain number comes out the same in
    // both date systems.
    void AddNumber(CellSink& b, std::uint32_t row, std::uint32_t col, double v, NumberStyle style) const {
        if (style.shape == NumberShape::Date || style.shape == NumberShape::Time ||
            style.shape == NumberShape::DateTime)
            v = date1904_ ? FromSerial1904(v) : FromSerial1900(v);
        b.AddNumber(row + 1, col + 1, v, style);
    }
    // False when the sheet's records end before its EOF record.
    bool ReadCells(RecordReader& records, CellSink& sink) const;

    // Owns the bytes that the record views point into, so it must stay unchanged while records are
    // being read.
    std::string stream_;
    int biff_ = 8;  // 2, 3, 4, 5 or 8
    bool date1904_ = false;
    std::map<std::uint32_t, NumberStyle> formats_;  // by format id (BIFF5, 8) or index (BIFF2 to 4)
    // Format index of each XF record in file order: a cell's XF index is a position in this list,
    // for BIFF5 and BIFF8.
    std::vector<std::uint32_t> xfFormats_;
    std::vector<std::string> sst_;
    // Where in stream_ each sheet's BOF record stands.
    std::vector<std::size_t> sheetOffsets_;
};

bool XlsWorkbook::Load(std::string bytes, ReadError& error, std::string& detail) {
    // The signature of a compound file. Anything else is taken as a bare BIFF stream, which
    // LoadGlobals turns down unless it starts with a BOF record.
    if (bytes.size() >= 8 && std::string_view(bytes).substr(0, 8) == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") {
        CompoundFile cf;
        if (!cf.Open(bytes, detail)) {
            error = ReadError::Damaged;
            return false;
        }
        // Checked before the workbook stream is looked for, so that an encrypted package is
        // reported as such and not as a file without a workbook.
        if (cf.Has("EncryptionInfo") || cf.Has("EncryptedPackage")) {
            error = ReadError::Encrypted;
            detail = "a password-protected workbook";
            return false;
        }
        // BIFF8 files name the stream "Workbook", BIFF5 files "Book". When a file holds both, the
        // first is read.
        if (!cf.Read("Workbook", stream_) && !cf.Read("Book", stream_)) {
            error = ReadError::UnknownFormat;
            detail = "a compound file that holds no workbook";
            return false;
        }
    } else {
        stream_ = std::move(bytes);
    }
    return LoadGlobals(error, detail);
}

// BIFF8 text has a 16-bit length and a flag byte, and lengthIsByte plays no part. Older text is a
// byte string whose length takes one byte or two, as the caller says. Characters that are cut
// short yield the part that is there.
std::string XlsWorkbook::CellString(std::string_view data, std::size_t at, bool lengthIsByte) const {
    if (biff_ == 8) {
        Pieces p;
        // Clamped because substr throws when the start lies past the end.
        p.Add(data.substr(at < data.size() ? at : data.size()));
        std::string out;
        std::uint16_t cch;
        std::uint8_t flags;
        if (!p.U16(cch) || !p.U8(flags)) return out;
        std::uint16_t runs = 0;
        std::uint32_t ext = 0;
        if ((flags & 0x08) && !p.U16(runs)) return out;
        if ((flags & 0x04) && !p.U32(ext)) return out;
        (void)p.Chars(cch, flags & 1, out);
        return out;
    }
    std::size_t len;
    if (lengthIsByte) {
        if (at >= data.size()) return {};
        len = static_cast<unsigned char>(data[at]);
        at += 1;
    } else {
        len = U16(data, at);
        at += 2;
    }
    if (at > data.size()) return {};
    return ByteString(data.substr(at, len));
}

// A format defined in the file wins over the built-in one of the same number. Built-in numbers
// count from BIFF5 on; the formats of older files are numbered within the sheet and kept by
// CellReader.
NumberStyle XlsWorkbook::StyleOfFormatIndex(std::uint32_t index) const {
    auto it = formats_.find(index);
    if (it != formats_.end()) return it->second;
    return biff_ >= 5 ? BuiltInFormat(index) : NumberStyle{};
}

NumberStyle XlsWorkbook::StyleOfXf(std::uint32_t xf) const {
    return xf < xfFormats_.size() ? StyleOfFormatIndex(xfFormats_[xf]) : NumberStyle{};
}

bool XlsWorkbook::LoadGlobals(ReadError& error, std::string& detail) {
    RecordReader records(stream_);
    Record r;
    if (!records.Next(r) || !IsBof(r.id)) {
        error = ReadError::UnknownFormat;
        detail = "the workbook stream does not start with a BOF record";
        return false;
    }
    // Any BOF id but kBof marks one of the older versions, which have no globals to read.
    if (r.id != kBof) return LoadLoneWorksheet(records, r, error, detail);
    std::uint16_t version = U16(r.data, 0);
    // Version 0x0600 is BIFF8; any other version under this BOF id is read as BIFF5. The choice
    // decides how each later string is decoded, so it must be made before further records are
    // taken.
    biff_ = version == 0x0600 ? 8 : 5;
    if (biff_ == 8 && r.data.size() < 4) biff_ = 5;
    std::uint16_t bofType = U16(r.data, 2);
    if (bofType != 0x0005) {
        // A BIFF5 file saved as a lone worksheet.
        if (bofType == 0x0010) {
            sheets_.push_back({"Sheet1", SheetState::Visible});
            // Offset 0 is the file's own BOF record, so StreamSheet walks the same stream from its
            // start.
            sheetOffsets_.push_back(0);
            return true;
        }
        error = ReadError::UnknownFormat;
        detail = "the workbook stream does not start with workbook globals";
        return false;
    }
    return ReadGlobalRecords(records, error, detail);
}

bool XlsWorkbook::LoadLoneWorksheet(RecordReader& records, const Record& bof, ReadError& error,
                                    std::string& detail) {
    biff_ = bof.id == kBof2 ? 2 : bof.id == kBof3 ? 3 : 4;
    std::uint16_t type = U16(bof.data, 2);
    if (type != 0x0010) {
        error = ReadError::UnknownFormat;
        detail = "a BIFF" + std::to_string(biff_) + " file that is not a worksheet";
        return false;
    }
    Record r;
    // Goes through the records only to find a FILEPASS before the EOF. Formats and cells are read
    // later by CellReader, which starts over at offset 0.
    while (records.Next(r)) {
        if (r.id == kFilePass) {
            error = ReadError::Encrypted;
            detail = "a password-protected workbook";
            return false;
        }
        if (r.id == kEof) break;
    }
    sheets_.push_back({"Sheet1", SheetState::Visible});
    sheetOffsets_.push_back(0);
    return true;
}

// Gathers the SST record and the CONTINUE records right behind it as pieces, and decodes them when
// a record of another kind turns up. Decoding has to wait for the last piece, because a string may
// run from one into the next.
bool XlsWorkbook::ReadGlobalRecords(RecordReader& records, ReadError& error, std::string& detail) {
    Record r;
    Pieces sst;
    bool inSst = false;
    while (records.Next(r)) {
        if (r.id == kContinue && inSst) {
            sst.Add(r.data);
            continue;
        }
        if (inSst) {
            inSst = false;
            ReadSharedStrings(sst);
        }
        // The bodies of the records after FILEPASS are encrypted, so reading stops before one of
        // them is taken for a format or a sheet.
        if (r.id == kFilePass) {
            error = ReadError::Encrypted;
            detail = "a password-protected workbook";
            return false;
        }
        if (r.id == kSst) {
            sst.Reset();
            sst.Add(r.data);
            inSst = true;
        } else {
            TakeGlobalRecord(r);
        }
        if (r.id == kEof) break;
    }
    if (inSst) ReadSharedStrings(sst);
    if (r.id != kEof) {
        error = ReadError::Damaged;
        detail = "the workbook globals end before their last record";
        return false;
    }
    return true;
}

void XlsWorkbook::TakeGlobalRecord(const Record& r) {
    switch (r.id) {
        case kDateMode:
            date1904_ = U16(r.data, 0) == 1;
            break;
        case kFormat: {
            std::uint16_t id = U16(r.data, 0);
            // The format code follows the two-byte id: Unicode text in BIFF8, a byte string with a
            // one-byte length in BIFF5. It is classified once here, so that cells only look up the
            // result.
            std::string code = biff_ == 8 ? CellString(r.data, 2, false) : CellString(r.data, 2, true);
            formats_[id] = ClassifyFormatCode(code);
            break;
        }
        case kXf:
            // Bytes 2 and 3 hold the format index. Even a short record must get its entry, since
            // cells refer to XFs by position and a gap would shift all later ones.
            xfFormats_.push_back(U16(r.data, 2));
            break;
        case kBoundSheet:
            AddBoundSheet(r.data);
            break;
        default:
            break;
    }
}

// The body holds the sheet's stream offset in bytes 0 to 3, its visibility in byte 4, its type in
// byte 5 and its name from byte 6. A sheet whose name is cut short is still listed, with what
// could be read of it.
void XlsWorkbook::AddBoundSheet(std::string_view data) {
    if (data.size() < 7) return;
    std::uint8_t state = static_cast<std::uint8_t>(data[4]);
    std::uint8_t type = static_cast<std::uint8_t>(data[5]);
    if (type != 0) return;  // charts, macro sheets and modules are not worksheets
    SheetInfo info;
    if (biff_ == 8) {
        Pieces p;
        p.Add(data.substr(6));
        (void)p.RichString(info.name, true);
    } else {
        info.name = CellString(data, 6, true);
    }
    info.state = state == 1 ? SheetState::Hidden : state == 2 ? SheetState::VeryHidden : SheetState::Visible;
    sheets_.push_back(info);
    sheetOffsets_.push_back(U32(data, 0));
}

// The strings follow two counts back to back, with nothing to say where each one starts. One that
// cannot be read therefore ends the table, since the start of the next is unknown. Cells that
// refer to a string beyond the table are left out by the bounds check in Take.
void XlsWorkbook::ReadSharedStrings(Pieces& sst) {
    std::uint32_t total, unique;
    if (!sst.U32(total) || !sst.U32(unique)) return;
    std::string s;
    // The count is not trusted: the strings end where the data ends.
    for (std::uint32_t i = 0; i < unique && !sst.Exhausted(); ++i) {
        if (!sst.RichString(s)) break;
        sst_.push_back(s);
    }
}

// One walk over a sheet's records, handing its cells to a sink.
class XlsWorkbook::CellReader {
public:
    // Good for one walk only: the formats and XFs of BIFF2 to BIFF4 are collected on the way and
    // numbered as they arrive, so a second walk with the same reader would count them twice. The
    // book and the sink are held by reference and must outlive it.
    CellReader(const XlsWorkbook& book, CellSink& sink) : book_(book), sink_(sink), biff_(book.biff_) {}
    // False when the sheet's records end before its EOF record.
    bool Read(RecordReader& records);

private:
    void Take(const Record& r, RecordReader& records);
    // BIFF2 to 4 keep their formats and XFs in the sheet stream itself.
    void TakeFormat(const Record& r);
    // Numbers of consecutive cells of a row.
    void TakeMulRk(std::string_view d);
    void TakeBoolErr(const Record& r);
    void TakeFormula(const Record& r);
    // The text of the formula before it, which may go on in CONTINUE records.
    void TakeFormulaString(const Record& r, RecordReader& records);

    NumberStyle Style24(std::uint32_t formatIndex) const {
        auto it = formats24_.find(formatIndex);
        return it == formats24_.end() ? NumberStyle{} : it->second;
    }
    // From BIFF5 on the index leads into the workbook's globals. Before that it leads into the XFs
    // met so far in this sheet, whose entries point in turn into formats24_. An index outside the
    // table gives the default style.
    NumberStyle XfStyle(std::uint16_t xf) const {
        if (biff_ >= 5) return book_.StyleOfXf(xf);
        return xf < xf24_.size() ? Style24(xf24_[xf]) : NumberStyle{};
    }
    // BIFF2 cells carry their format index in their second attribute byte.
    NumberStyle AttrStyle(std::string_view d) const {
        // The format index is in the lower six bits of byte 5; the mask drops the upper two, so
        // 0x43 means format 3.
        return d.size() > 5 ? Style24(static_cast<std::uint8_t>(d[5]) & 0x3F) : NumberStyle{};
    }
    void AddNumber(std::uint32_t row, std::uint32_t col, double v, NumberStyle style) {
        book_.AddNumber(sink_, row, col, v, style);
    }

    const XlsWorkbook& book_;
    CellSink& sink_;
    const int biff_;
    std::vector<std::uint32_t> xf24_;
    std::map<std::uint32_t, NumberStyle> formats24_;
    // A string formula waits for the STRING record after it.
    bool pendingString_ = false;
    // The waiting formula's cell, counted from 0 as in the records.
    std::uint16_t pendingRow_ = 0, pendingCol_ = 0;
};

// The first BOF is the sheet's own. Each further one raises depth, so that the EOF of a nested
// stream does not end the sheet and its records are not taken for the sheet's cells.
bool XlsWorkbook::CellReader::Read(RecordReader& records) {
    Record r;
    int depth = 0;
    bool started = false;
    while (records.Next(r)) {
        // A sink that wants no more ends the walk as a success. RowOrder counts on this to stop
        // once a row has gone backwards.
        if (sink_.Done()) return true;
        if (IsBof(r.id)) {
            if (started) ++depth;  // a chart inside the sheet, with its own records
            started = true;
            continue;
        }
        if (r.id == kEof) {
            if (depth == 0) return true;
            --depth;
            continue;
        }
        if (depth > 0) continue;
        // Any other record drops the waiting formula, so that a later stray STRING record cannot
        // put its text into that cell.
        if (r.id != kString && r.id != kString2) {
            // SHRFMLA, ARRAY and TABLE may stand between a formula and its string.
            if (r.id != 0x04BC && r.id != 0x0221 && r.id != 0x0236 && r.id != kContinue)
                pendingString_ = false;
        }
        Take(r, records);
    }
    return false;
}

void XlsWorkbook::CellReader::Take(const Record& r, RecordReader& records) {
    const std::string_view d = r.data;
    // Cell records from BIFF3 on start with row, column and XF index, two bytes each. For records
    // of another shape these values mean nothing and go unused. Each case checks the size it
    // needs: a NUMBER takes 6 + 8 = 14 bytes, an RK 6 + 4 = 10.
    const std::uint16_t row = U16(d, 0), col = U16(d, 2), xf = U16(d, 4);
    switch (r.id) {
        case kFormat2:
        case kFormat:
        case kXf3:
        case kXf4:
            TakeFormat(r);
            break;
        case kNumber:
            if (d.size() >= 14) AddNumber(row, col, F64(d, 6), XfStyle(xf));
            break;
        case kRk:
            if (d.size() >= 10) AddNumber(row, col, RkValue(U32(d, 6)), XfStyle(xf));
            break;
        case kMulRk:
            TakeMulRk(d);
            break;
        case kLabelSst: {
            // A record that is too short gives 0 here, which is also the index of a real string,
            // so the size is checked as well.
            std::uint32_t k = U32(d, 6);
            if (d.size() >= 10 && k < book_.sst_.size()) sink_.AddText(row + 1u, col + 1u, book_.sst_[k]);
            break;
        }
        case kLabel:
        case kRString:
            if (d.size() >= 8) sink_.AddText(row + 1u, col + 1u, book_.CellString(d, 6, false));
            break;
        case kLabel2:
            // BIFF2 cells have three attribute bytes where later ones have a two-byte XF index, so
            // their content starts at 7 instead of 6.
            if (biff_ == 2 && d.size() >= 8) sink_.AddText(row + 1u, col + 1u, book_.CellString(d, 7, true));
            break;
        case kInteger2:
            if (biff_ == 2 && d.size() >= 9) AddNumber(row, col, U16(d, 7), AttrStyle(d));
            break;
        case kNumber2:
            if (biff_ == 2 && d.size() >= 15) AddNumber(row, col, F64(d, 7), AttrStyle(d));
            break;
        case kBoolErr:
        case kBoolErr2:
            TakeBoolErr(r);
            break;
        case kFormula:
        case kFormula3:
        case kFormula4:
            TakeFormula(r);
            break;
        case kString:
        case kString2:
            TakeFormulaString(r, records);
            break;
        default:
            break;
    }
}

// Formats are numbered as they arrive, the first one 0: size() is taken before operator[] inserts
// the new entry. The version checks pass over these records from BIFF5 on, where the globals
// supply formats and XFs.
void XlsWorkbook::CellReader::TakeFormat(const Record& r) {
    const std::string_view d = r.data;
    switch (r.id) {
        case kFormat2:
            if (biff_ <= 3)
                formats24_[static_cast<std::uint32_t>(formats24_.size())] =
                    ClassifyFormatCode(book_.CellString(d, 0, true));
            break;
        case kFormat:
            if (biff_ == 4)
                formats24_[static_cast<std::uint32_t>(formats24_.size())] =
                    ClassifyFormatCode(book_.CellString(d, 2, true));
            break;
        default:  // kXf3, kXf4
            // The second byte of the XF is its format index. A record too short for it still gets
            // an entry, with format 0, so that later XFs keep their positions.
            if (biff_ <= 4) xf24_.push_back(d.size() > 1 ? static_cast<std::uint8_t>(d[1]) : 0u);
            break;
    }
}

// The body is row, first column, six bytes for each cell (XF index, then RK value) and a closing
// two-byte field that is not read. A body of 24 bytes has (24 - 6) / 6 = 3 cells, the last of them
// at 4 + 6 * 2 = 16.
void XlsWorkbook::CellReader::TakeMulRk(std::string_view d) {
    if (d.size() < 6) return;
    const std::uint16_t row = U16(d, 0), col = U16(d, 2);
    std::size_t n = (d.size() - 6) / 6;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t at = 4 + 6 * k;
        AddNumber(row, static_cast<std::uint32_t>(col + k), RkValue(U32(d, at + 2)), XfStyle(U16(d, at)));
    }
}

void XlsWorkbook::CellReader::TakeBoolErr(const Record& r) {
    const std::string_view d = r.data;
    const std::uint16_t row = U16(d, 0), col = U16(d, 2);
    // The value byte stands behind the XF index, or behind the three attribute bytes in BIFF2. The
    // byte after it tells an error code from a boolean.
    std::size_t at = r.id == kBoolErr ? 6 : 7;
    if (r.id == kBoolErr2 && biff_ != 2) return;
    if (d.size() < at + 2) return;
    Cell c;
    std::uint8_t value = static_cast<std::uint8_t>(d[at]);
    if (d[at + 1]) {
        c.kind = CellKind::Error;
        c.text = ErrorText(value);
    } else {
        c.kind = CellKind::Boolean;
        c.boolean = value != 0;
    }
    sink_.Add(row + 1u, col + 1u, c);
}

// Uses the result stored with the formula and evaluates nothing. The result takes eight bytes: a
// double, unless the last two are 0xFFFF. In that case byte 0 gives the kind, and byte 2 the
// boolean or the error code.
void XlsWorkbook::CellReader::TakeFormula(const Record& r) {
    const std::string_view d = r.data;
    const std::uint16_t row = U16(d, 0), col = U16(d, 2), xf = U16(d, 4);
    std::size_t at = biff_ == 2 ? 7 : 6;
    if (d.size() < at + 8) return;
    // A double with these top bits would be a NaN, so no ordinary number is mistaken for the
    // marker.
    if (U16(d, at + 6) != 0xFFFF) {
        AddNumber(row, col, F64(d, at), biff_ == 2 ? AttrStyle(d) : XfStyle(xf));
        return;
    }
    std::uint8_t kind = static_cast<std::uint8_t>(d[at]);
    Cell c;
    if (kind == 0) {
        // The text comes in a STRING record further on, so the cell is only noted here and
        // TakeFormulaString sends it.
        pendingString_ = true;
        pendingRow_ = row;
        pendingCol_ = col;
    } else if (kind == 1) {
        c.kind = CellKind::Boolean;
        c.boolean = d[at + 2] != 0;
    } else if (kind == 2) {
        c.kind = CellKind::Error;
        c.text = ErrorText(static_cast<std::uint8_t>(d[at + 2]));
    }
    if (c.kind != CellKind::Empty) sink_.Add(row + 1u, col + 1u, c);
}

void XlsWorkbook::CellReader::TakeFormulaString(const Record& r, RecordReader& records) {
    // A STRING record with no formula waiting has no cell to go to and is passed over.
    if (!pendingString_) return;
    const std::string_view d = r.data;
    std::string text;
    if (biff_ == 8) {
        Pieces p;
        p.Add(d);
        std::uint16_t next;
        // The copy looks ahead, and records moves on only past CONTINUE records that were taken.
        // Read shares that reader, so its loop resumes at the first record behind the string.
        RecordReader more = records;
        Record c;
        while (more.PeekId(next) && next == kContinue && more.Next(c)) {
            p.Add(c.data);
            records = more;
        }
        std::uint16_t cch;
        std::uint8_t flags;
        if (p.U16(cch) && p.U8(flags)) (void)p.Chars(cch, flags & 1, text);
    } else {
        text = book_.CellString(d, 0, r.id == kString2);
    }
    sink_.AddText(pendingRow_ + 1u, pendingCol_ + 1u, text);
    pendingString_ = false;
}

bool XlsWorkbook::ReadCells(RecordReader& records, CellSink& sink) const {
    return CellReader(*this, sink).Read(records);
}

// Notes whether the rows of a sheet come in order, keeping nothing.
class RowOrder : public CellSink {
public:
    explicit RowOrder(const CellSink& target) : target_(target) {}
    void Take(std::uint32_t row, std::uint32_t, const CellView&) override {
        // Equal rows count as ordered, and columns are not looked at. Row 5 after row 7 clears
        // ordered_ for good, and Done then ends the walk.
        if (row < last_) ordered_ = false;
        last_ = row;
    }
    bool Done() const override { return !ordered_; }
    // Gives the target's limits, so that the trial walk runs under the same ones as the real walk.
    std::uint32_t Columns() const override { return target_.Columns(); }
    std::uint32_t Rows() const override { return target_.Rows(); }
    bool Ordered() const { return ordered_; }

private:
    const CellSink& target_;
    std::uint32_t last_ = 0;
    bool ordered_ = true;
};

// Walks the sheet once with RowOrder and then again to send the cells. The trial walk costs a
// second read, but a sheet whose records it finds cut short is refused before the sink has
// received a cell, and an ordered sheet is streamed without being held in memory.
ReadError XlsWorkbook::StreamSheet(std::size_t index, CellSink& sink, std::string* detail) {
    if (index >= sheetOffsets_.size()) {
        if (detail) *detail = "no such sheet";
        return ReadError::Damaged;
    }
    const std::size_t offset = sheetOffsets_[index];
    RecordReader first(stream_, offset);
    Record bof;
    // A sheet starts with the BOF record of a worksheet, never inside the
    // workbook globals or in the middle of a record.
    if (offset >= stream_.size() || !first.Next(bof) || !IsBof(bof.id) || U16(bof.data, 2) != 0x0010) {
        if (detail) *detail = "the sheet's offset does not lead to a worksheet";
        return ReadError::Damaged;
    }
    RowOrder order(sink);
    RecordReader records(stream_, offset);
    if (!ReadCells(records, order)) {
        if (detail) *detail = "the sheet's records end before its last one";
        return ReadError::Damaged;
    }
    if (order.Ordered()) {
        // The trial walk has moved the reader on, so it is set back to the sheet's BOF record.
        records = RecordReader(stream_, offset);
        (void)ReadCells(records, sink);
        return ReadError::None;
    }
    // A few writers put cells out of row order: sorted first, within what the
    // sink keeps.
    Sheet sheet;
    ReadLimits limits;
    limits.rows = sink.Rows();
    limits.columns = sink.Columns();
    SheetBuilder builder(limits, sheet);
    records = RecordReader(stream_, offset);
    (void)ReadCells(records, builder);
    builder.Finish();
    // The sink sees its first cell only here, after the whole sheet has been gathered.
    sheet.SendTo(sink);
    return ReadError::None;
}

}  // namespace

// Returns null on failure, with error and detail saying why; on success error is set to None. A
// bare BIFF stream is kept as it is, while the bytes of a compound file are needed only during
// Load.
std::unique_ptr<Workbook> OpenXls(std::string bytes, ReadError& error, std::string& detail) {
    auto wb = std::make_unique<XlsWorkbook>();
    if (!wb->Load(std::move(bytes), error, detail)) return nullptr;
    error = ReadError::None;
    return wb;
}

}  // namespace morvane::workbook
