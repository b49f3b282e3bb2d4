/*
 * Words the messages of the definition operations: FillIn puts a value into a text template, and
 * the failure builders join a path and an error tag to fixed English sentences. Paths go through
 * PathToAnsi because a Report's text is Windows-1252.
 */
#include "definition/definition_report.h"

#include "base/file_path.h"

namespace morvane::definition {

std::string FillIn(std::string text, std::string_view value) {
    // Just the first "%s" is replaced; a template without one comes back unchanged.
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string FillInPath(std::string text, std::string_view path) {
    return FillIn(std::move(text), PathToAnsi(path));
}

std::string CannotOpenMessage(std::string_view path, std::string_view tag) {
    return "Cannot open file :\n\n " + PathToAnsi(path) + "\n\nError " + std::string(tag);
}

std::string SeekFailureMessage(std::string_view path, std::string_view tag) {
    return "Seek failure on " + PathToAnsi(path) + "\n\nError " + std::string(tag);
}

std::string ReadErrorMessage(std::string_view path, std::string_view tag) {
    return "Read error on file :\n\n " + PathToAnsi(path) + "\n\nError " + std::string(tag);
}

std::string WriteErrorMessage(std::string_view path, std::string_view tag) {
    return "Write error on file :\n\n " + PathToAnsi(path) + "\n\nError " + std::string(tag);
}

}  // namespace morvane::definition
