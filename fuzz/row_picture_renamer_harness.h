#pragma once
// One fuzz input for the converter's renaming of the pictures' attribute: the
// first byte chooses where the bytes are cut into pieces, the rest is what
// the data file holds after its field declarations. Shared by the libFuzzer
// target and the corpus replay test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/row_picture_renamer.h"

namespace morvane::fuzz {

struct RenamerRunResult {
    std::uint64_t renamed = 0;
    // False when the renamer broke one of its promises.
    bool consistent = true;
};

inline RenamerRunResult RunRenamerInput(const std::uint8_t* data, std::size_t size) {
    RenamerRunResult result;
    if (size < 1) return result;
    const unsigned step = 1u + data[0] % 17u;
    const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);

    converter::RowPictureRenamer whole;
    std::string once;
    whole.Feed(in, once);
    whole.Finish(once);

    // Cut anywhere, the same bytes come out.
    converter::RowPictureRenamer pieces;
    std::string cut;
    for (std::size_t at = 0; at < in.size(); at += step) pieces.Feed(in.substr(at, step), cut);
    pieces.Finish(cut);
    if (cut != once || pieces.Renamed() != whole.Renamed()) result.consistent = false;

    // Nothing but "F17" becoming "F23", once for each rename.
    if (once.size() != in.size()) {
        result.consistent = false;
        return result;
    }
    std::uint64_t changes = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (once[i] == in[i]) continue;
        if (i < 1 || i + 1 >= in.size() || in.substr(i - 1, 3) != "F17" ||
            std::string_view(once).substr(i - 1, 3) != "F23") {
            result.consistent = false;
            return result;
        }
        ++changes;
        ++i;  // the '7' that became '3'
    }
    if (changes != whole.Renamed()) result.consistent = false;
    result.renamed = whole.Renamed();
    return result;
}

}  // namespace morvane::fuzz
