/*
 * Checks the read-only mark in a database's parameter file and, in a separate call, removes the
 * files that share its base name. DescribeDeleteCheck turns the check into a box, and
 * DeleteWarnings turns the failed removals into further boxes. DeleteDatabaseFiles does not look
 * at the mark itself, so CheckDeletable has to come first and answer Deletable.
 */
#include "definition/delete_database.h"

#include <filesystem>
#include <system_error>

#include "base/file_path.h"
#include "base/texts.h"
#include "storage/database_session.h"
#include "storage/parameter_file.h"
#include "storage/parameter_summary.h"

namespace morvane::definition {
namespace {

namespace fs = std::filesystem;

// Only the entry itself: a link is removed, never what it points to, and a
// folder under a database's name is not emptied.
void RemoveOne(const std::string& path, DeleteResult& result) {
    const fs::path p = FsPath(path);
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(p, ec);
    // A file that does not exist goes into neither list, so it brings no warning.
    if (!fs::exists(s)) return;
    // The folder test comes first because remove would also take an empty folder.
    if (fs::is_directory(s) || !fs::remove(p, ec) || ec)
        result.notDeleted.push_back(path);
    else
        result.deleted.push_back(path);
}

}  // namespace

DeleteCheck CheckDeletable(const std::string& chosenPath) {
    DeleteCheck check;
    check.chosenPath = chosenPath;
    check.parameterPath = storage::CompanionPath(chosenPath, "par");
    storage::BinaryFile par;
    if (par.Open(FsPath(check.parameterPath), storage::BinaryFile::Mode::Read) != storage::FileStatus::Ok) {
        check.status = DeleteCheckStatus::ParameterMissing;
        return check;
    }
    // A mark that cannot be read is no leave to delete.
    if (storage::ReadMark(par, storage::Mark::ReadOnly, check.readOnlyMark) != storage::FileStatus::Ok) {
        check.status = DeleteCheckStatus::ParameterMissing;
        return check;
    }
    // Any other mark leaves the status at Deletable, its initial value.
    if (check.readOnlyMark == 'P') check.status = DeleteCheckStatus::Protected;
    return check;
}

Report DescribeDeleteCheck(const DeleteCheck& check, char languageFlag) {
    switch (check.status) {
        case DeleteCheckStatus::Deletable:
            return {MessageKind::Warning,
                    FillInPath(Text(TextId::DeleteQuestion, languageFlag), check.chosenPath)};
        case DeleteCheckStatus::ParameterMissing:
            return {MessageKind::Plain, CannotOpenMessage(check.parameterPath, "31")};
        case DeleteCheckStatus::Protected:
            return {MessageKind::Error, Text(TextId::DatabaseProtected, languageFlag)};
    }
    return {};
}

DeleteResult DeleteDatabaseFiles(const std::string& chosenPath) {
    DeleteResult result;
    result.chosenPath = chosenPath;
    result.parameterPath = storage::CompanionPath(chosenPath, "par");
    const std::string cipher = storage::CompanionPath(chosenPath, "cip");
    const std::string data = storage::CompanionPath(chosenPath, "xml");
    RemoveOne(chosenPath, result);
    RemoveOne(result.parameterPath, result);
    // For a chosen B.cip this goes on with B.xml, B.xml.bak, B.xml.bak2 and B.cip.bak; for a
    // chosen B.xml the first one tried is B.cip instead.
    for (const std::string& path : {cipher, data, data + ".bak", data + ".bak2", cipher + ".bak"}) {
        // The chosen file was tried already; a second failure would only repeat it.
        if (path != chosenPath) RemoveOne(path, result);
    }
    // Left-overs of a ciphered save that was cut short.
    storage::RemoveStrayTemporaries(FsPath(cipher));
    return result;
}

Report NotDestroyedWarning(const std::string& path, char languageFlag) {
    return {MessageKind::Warning, FillInPath(Text(TextId::DeleteNotDestroyed, languageFlag), path)};
}

std::vector<Report> DeleteWarnings(const DeleteResult& result, char languageFlag) {
    std::vector<Report> warnings;
    for (const std::string& path : result.notDeleted) {
        // RemoveOne stores the very strings it was given, so plain comparison finds the chosen
        // file and the parameter file. Failures on the backups stay in notDeleted without a box.
        if (path == result.chosenPath || path == result.parameterPath)
            warnings.push_back(NotDestroyedWarning(path, languageFlag));
    }
    return warnings;
}

}  // namespace morvane::definition
