/*
 * Turns a bar-separated list of descriptions and patterns into the filter text of a Qt file
 * chooser. The text is cut at the bars, each pattern field is cut again at its semicolons, and the
 * patterns are gathered without repeats before being joined with spaces.
 */
#include "platform/ui/file_filter.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace morvane {
namespace {

// Empty fields are kept, so descriptions stay at even and patterns at odd positions: "a||b" gives
// "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

std::string Mapped(std::string text, int (*map)(int)) {
    // The unsigned char parameter keeps bytes above 0x7F from reaching map as negative values,
    // which tolower and toupper do not accept.
    std::transform(text.begin(), text.end(), text.begin(),
                   [map](unsigned char c) { return static_cast<char>(map(c)); });
    return text;
}

void AddPattern(std::vector<std::string>& patterns, const std::string& pattern) {
    if (!pattern.empty() && std::find(patterns.begin(), patterns.end(), pattern) == patterns.end())
        patterns.push_back(pattern);
}

}  // namespace

std::string QtFileFilter(const std::string& pairs) {
    const std::vector<std::string> parts = Split(pairs, '|');
    std::string out;
    // A last description with no pattern field after it is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> patterns;
        for (const std::string& pattern : Split(parts[i + 1], ';')) {
#ifdef _WIN32
            AddPattern(patterns, pattern);
#else
            if (pattern == "*.*") {
                AddPattern(patterns, "*");
                continue;
            }
            AddPattern(patterns, pattern);
            // "*.Xml" yields "*.Xml", "*.xml" and "*.XML"; "*.xml" yields two, as AddPattern skips
            // the repeat.
            AddPattern(patterns, Mapped(pattern, ::tolower));
            AddPattern(patterns, Mapped(pattern, ::toupper));
#endif
        }
        if (!out.empty()) out += ";;";
        out += parts[i] + " (";
        for (std::size_t p = 0; p < patterns.size(); ++p) out += (p ? " " : "") + patterns[p];
        out += ")";
    }
    return out;
}

}  // namespace morvane
