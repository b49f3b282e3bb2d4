/*
 * Splits the picture field's text into ten entries and joins them again; the count and the first
 * entry use the same split, so they cannot disagree with it.
 */
#include "view/picture_list.h"

namespace morvane::view {

PictureEntries ReadPictureList(std::string_view value) {
    PictureEntries entries;
    if (value.empty()) return entries;
    if (value.front() != '|') {
        entries[0] = std::string(value);
        return entries;
    }
    std::string_view rest = value.substr(1);
    // "|a.jpg||x" gives a.jpg, then an empty entry, then another empty one because x is a single
    // character.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::size_t bar = rest.find('|');
        const std::string_view part = rest.substr(0, bar);
        // A one-character entry is what an emptied cell left behind in older files.
        if (part.size() > 1) entries[k] = std::string(part);
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return entries;
}

std::string WritePictureList(const PictureEntries& entries) {
    bool any = false;
    // Starts at ten to leave room for the bars.
    std::size_t size = entries.size();
    for (const std::string& e : entries) {
        any = any || !e.empty();
        size += e.size();
    }
    if (!any) return {};
    std::string value;
    value.reserve(size);
    // A lone a.jpg is written as "|a.jpg" and nine more bars, so its place in the list is kept.
    for (const std::string& e : entries) {
        value += '|';
        value += e;
    }
    return value;
}

int CountPictureEntries(std::string_view value) {
    int count = 0;
    for (const std::string& e : ReadPictureList(value)) count += e.empty() ? 0 : 1;
    return count;
}

std::string FirstPictureEntry(std::string_view value) {
    return std::move(ReadPictureList(value)[0]);
}

}  // namespace morvane::view
