#pragma once
// Deleting a database: every file of one base name, after a check of its
// read-only mark. The warning sound and the question come in between, in the
// window, so the check and the deletion are two calls.
#include <string>
#include <vector>

#include "definition/definition_report.h"

namespace morvane::definition {

enum class DeleteCheckStatus {
    Deletable,
    ParameterMissing,  // the parameter file cannot be opened; nothing deleted
    Protected,         // read-only mark 'P'; nothing deleted
};

struct DeleteCheck {
    DeleteCheckStatus status = DeleteCheckStatus::Deletable;
    std::string chosenPath;
    std::string parameterPath;
    char readOnlyMark = '\0';  // byte 13 of the parameter file, for the session
};

// chosenPath is the data file picked in the dialog ("B.xml" or "B.cip").
DeleteCheck CheckDeletable(const std::string& chosenPath);

// The refusal of a check, or the question to ask (OK and Abort) when deletable.
Report DescribeDeleteCheck(const DeleteCheck& check, char languageFlag);

struct DeleteResult {
    std::vector<std::string> deleted;
    // Files that exist and could not be removed, in the order tried.
    std::vector<std::string> notDeleted;
    std::string chosenPath;
    std::string parameterPath;
};

// Removes the chosen file, the parameter file, then the ".cip", ".xml",
// ".xml.bak", ".xml.bak2" and ".cip.bak" files of the same base name, each
// only if it exists. A file that cannot be removed does not stop the others.
// The converter's ".par.bak" and every other file are left alone.
DeleteResult DeleteDatabaseFiles(const std::string& chosenPath);

// The warnings the window shows: one for the chosen file and one for the
// parameter file when they could not be removed; the others are silent.
std::vector<Report> DeleteWarnings(const DeleteResult& result, char languageFlag);

// The same warning for any file.
Report NotDestroyedWarning(const std::string& path, char languageFlag);

}  // namespace morvane::definition
