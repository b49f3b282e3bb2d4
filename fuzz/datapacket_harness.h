#pragma once
// One fuzz input for the data file reader: the bytes of a data file. Whatever
// the reader accepts must survive a save: the saved packet loads again with the
// same fields and the same records (text bytes, nulls, the bits of every
// number), and saving that gives the same bytes again. The rows reader, in
// both its readings, refuses any input only with a DatasetError, and reads
// every packet the loader accepts to the same rows and text values. Shared by
// the libFuzzer target and the corpus replay test.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/dataset/datapacket_reader.h"
#include "platform/dataset/datapacket_writer.h"
#include "platform/dataset/dataset_error.h"
#include "platform/dataset/record_store.h"

namespace morvane::fuzz {

struct DatapacketRunResult {
    bool accepted = false;
    std::uint32_t records = 0;
    // False when the reader or the writer broke one of its promises.
    bool consistent = true;
};

inline std::string SavedPacket(const dataset::RecordStore& store) {
    std::string out;
    dataset::WriteDatapacket(store, [&](std::string_view piece) { out.append(piece); });
    return out;
}

inline bool SameRecords(const dataset::RecordStore& a, const dataset::RecordStore& b) {
    const auto& fa = a.Fields();
    const auto& fb = b.Fields();
    if (fa.size() != fb.size() || a.LiveCount() != b.LiveCount()) return false;
    for (std::size_t f = 0; f < fa.size(); ++f)
        if (fa[f].name != fb[f].name || fa[f].kind != fb[f].kind || fa[f].width != fb[f].width) return false;
    // Both stores were just loaded: every slot is live and in file order.
    if (a.Slots() != a.LiveCount() || b.Slots() != b.LiveCount()) return false;
    const int fields = static_cast<int>(fa.size());
    for (std::uint32_t id = 0; id < a.Slots(); ++id) {
        const auto ra = a.Record(id);
        const auto rb = b.Record(id);
        for (int f = 0; f < fields; ++f) {
            if (ra.IsNull(f) != rb.IsNull(f)) return false;
            if (ra.IsNull(f)) continue;
            if (fa[static_cast<std::size_t>(f)].kind == dataset::FieldKind::Number) {
                const double x = ra.Number(f), y = rb.Number(f);
                if (std::memcmp(&x, &y, sizeof x) != 0) return false;
            } else if (ra.Text(f) != rb.Text(f)) {
                return false;
            }
        }
    }
    return true;
}

// The fields of F01..F23 and the rows as the rows reader gives them beside what
// the loader built (loaded is null when it refused the bytes): a text the
// loader cut to what a field holds starts the same. Number fields are left
// out, since the loader keeps their numbers and the rows reader their text.
inline bool RowsAgreeWithLoader(std::string_view bytes, dataset::DatapacketRows::References references,
                                const dataset::RecordStore* loaded) {
    try {
        dataset::DatapacketRows rows = dataset::DatapacketRows::OfBytes(bytes, references);
        if (!loaded) {
            while (rows.Next()) {
            }
            return true;
        }
        const auto& fields = loaded->Fields();
        if (rows.Fields().size() != fields.size()) return false;
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (rows.Fields()[f].name != fields[f].name || rows.Fields()[f].kind != fields[f].kind)
                return false;
        std::uint32_t id = 0;
        for (; rows.Next(); ++id) {
            if (id >= loaded->Slots()) return false;
            const auto record = loaded->Record(id);
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (fields[f].kind != dataset::FieldKind::Text) continue;
                const std::string& name = fields[f].name;
                const std::size_t k = static_cast<std::size_t>((name[1] - '0') * 10 + (name[2] - '0') - 1);
                const std::string_view text = record.IsNull(static_cast<int>(f))
                                                  ? std::string_view()
                                                  : record.Text(static_cast<int>(f));
                const std::string_view value = rows.Values()[k];
                if (text.size() < dataset::kMaxFieldBytes ? value != text
                                                          : value.substr(0, text.size()) != text)
                    return false;
            }
        }
        return id == loaded->Slots();
    } catch (const dataset::DatasetError& e) {
        return !loaded && !std::string_view(e.what()).empty();
    } catch (const std::bad_alloc&) {
        return true;
    }
}

inline DatapacketRunResult RunDatapacketInput(const std::uint8_t* data, std::size_t size) {
    DatapacketRunResult result;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dataset::RecordStore first;
    const auto rowsAgree = [&](const dataset::RecordStore* loaded) {
        for (const auto references : {dataset::DatapacketRows::References::Characters,
                                      dataset::DatapacketRows::References::KeptAsWritten})
            if (!RowsAgreeWithLoader(bytes, references, loaded)) return false;
        return true;
    };
    try {
        dataset::ReadDatapacket(bytes, first);
    } catch (const dataset::DatasetError& e) {
        // A refusal leaves the store empty and says why.
        if (std::string_view(e.what()).empty() || !first.Fields().empty() || first.Slots() != 0)
            result.consistent = false;
        if (!rowsAgree(nullptr)) result.consistent = false;
        return result;
    } catch (const std::bad_alloc&) {
        return result;
    }
    result.accepted = true;
    if (!rowsAgree(&first)) result.consistent = false;
    result.records = first.LiveCount();

    const std::string saved = SavedPacket(first);
    dataset::RecordStore second;
    try {
        dataset::ReadDatapacket(saved, second);
    } catch (const dataset::DatasetError&) {
        result.consistent = false;
        return result;
    }
    if (!SameRecords(first, second) || SavedPacket(second) != saved) result.consistent = false;
    return result;
}

}  // namespace morvane::fuzz
