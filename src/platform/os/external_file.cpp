/*
 * Opens a document with the program the desktop associates with it. The path is checked first,
 * then its MIME type, the type's aliases and its ancestors are offered in turn to a launcher, and
 * the first command that starts ends the search. The desktop launcher builds a command in three
 * steps: association lists give entry ids, an entry gives its Exec line, and that line is split
 * with the file put in place. Outcomes travel as integer codes, and a failure of the check or the
 * search becomes an error message. The one thing kept between calls is the pointer to a
 * replacement launcher.
 */
#include "platform/os/external_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <filesystem>
#include <map>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include "base/file_path.h"
#include "base/texts.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

using Group = std::map<QString, QString>;
using IniFile = std::map<QString, Group>;

// Desktop files and association lists: groups of key=value lines. Localised
// keys ("Name[fr]") are left out; values keep their escapes.
IniFile ReadIni(const QString& path) {
    // A file that cannot be opened gives an empty map, so callers may name lists that do not
    // exist. Keys that come before any group header land under the empty group name.
    IniFile ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return ini;
    QTextStream in(&file);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" and lines whose key is empty.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key.contains(u'[')) continue;
        // emplace keeps the first value of a repeated key, and a group that appears twice is
        // merged into one.
        ini[group].emplace(key, line.mid(eq + 1).trimmed());
    }
    return ini;
}

// A variable that is set but empty counts as unset and gives the fallback.
QString Env(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The order is precedence: the user's folder comes first, then the system ones as listed.
// AssociatedIds relies on it.
QStringList ConfigFolders() {
    QStringList folders{Env("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))};
    folders += Env("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts);
    return folders;
}

// User folder first, as in ConfigFolders. ExecOf stops at the first folder that holds an entry, so
// a user's copy overrides the system's.
QStringList ApplicationFolders() {
    QStringList data{Env("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    data +=
        Env("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':', Qt::SkipEmptyParts);
    QStringList folders;
    for (const QString& d : data) folders << d + QStringLiteral("/applications");
    return folders;
}

// "a.desktop;b.desktop;" as a list.
QStringList Ids(const QString& value) {
    return value.split(u';', Qt::SkipEmptyParts);
}

// The installed, visible application entry of this id; its Exec line.
std::optional<QString> ExecOf(const QString& id) {
    // An id is a bare file name. Refusing a slash keeps an association list from naming an entry
    // outside the application folders by a path.
    if (!id.endsWith(QStringLiteral(".desktop")) || id.contains(u'/')) return std::nullopt;
    for (const QString& folder : ApplicationFolders()) {
        // An id "vendor-app.desktop" may lie as vendor/app.desktop.
        QStringList candidates{folder + u'/' + id};
        QString nested = id;
        // Dashes turn into slashes from the left and stay turned: "a-b-c.desktop" gives
        // a/b-c.desktop, then a/b/c.desktop. A dash in first place ends the loop, as it would give
        // an empty folder name.
        for (qsizetype dash = nested.indexOf(u'-'); dash > 0; dash = nested.indexOf(u'-', dash + 1)) {
            nested[dash] = u'/';
            candidates << folder + u'/' + nested;
        }
        for (const QString& path : candidates) {
            // The first candidate that exists decides. If it is hidden or unusable the search ends
            // with nullopt, so a user's entry with Hidden=true masks a system entry of the same
            // id.
            if (!QFileInfo::exists(path)) continue;
            const IniFile ini = ReadIni(path);
            const auto group = ini.find(QStringLiteral("Desktop Entry"));
            if (group == ini.end()) return std::nullopt;
            const Group& g = group->second;
            auto value = [&](const char* key) {
                const auto it = g.find(QString::fromLatin1(key));
                return it == g.end() ? QString() : it->second;
            };
            if (value("Type") != QStringLiteral("Application") || value("Hidden") == QStringLiteral("true") ||
                value("Exec").isEmpty())
                return std::nullopt;
            // TryExec tells whether the program is really installed: a bare name is looked up in
            // PATH, an absolute path must be executable itself.
            if (const QString tryExec = value("TryExec");
                !tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() &&
                !(QFileInfo(tryExec).isAbsolute() && QFileInfo(tryExec).isExecutable()))
                return std::nullopt;
            return value("Exec");
        }
    }
    return std::nullopt;
}

// The desktop entries associated with a type, the user's choices first.
QStringList AssociatedIds(const QString& mimeType) {
    // The lists go from strongest to weakest: config folders before application folders, each with
    // the user's own first. The order of the ids returned follows from it, and DefaultCommand
    // takes the first that works.
    QStringList lists;
    for (const QString& folder : ConfigFolders()) lists << folder + QStringLiteral("/mimeapps.list");
    const QStringList apps = ApplicationFolders();
    for (const QString& folder : apps) lists << folder + QStringLiteral("/mimeapps.list");

    QStringList ids, removed;
    // Appends the ids a group gives for this type. An id keeps its first, strongest place, and one
    // already in removed is passed over; ids taken earlier are not withdrawn.
    auto take = [&](const IniFile& ini, const char* groupName) {
        const auto group = ini.find(QString::fromLatin1(groupName));
        if (group == ini.end()) return;
        const auto it = group->second.find(mimeType);
        if (it == group->second.end()) return;
        for (const QString& id : Ids(it->second))
            if (!removed.contains(id) && !ids.contains(id)) ids << id;
    };
    std::vector<IniFile> read;
    for (const QString& list : lists) read.push_back(ReadIni(list));
    // Defaults of all lists come before any added association: with default b in the user's list,
    // default a in a system list and c added by the user, the result is b, a, c.
    for (const IniFile& ini : read) take(ini, "Default Applications");
    for (const QString& folder : apps)
        take(ReadIni(folder + QStringLiteral("/defaults.list")), "Default Applications");
    // Within one list, additions are taken before its removals are noted, so a removal acts on the
    // weaker lists and the cache. An id removed in the user's list is thus skipped when a system
    // mimeinfo.cache offers it.
    for (const IniFile& ini : read) {
        take(ini, "Added Associations");
        const auto group = ini.find(QStringLiteral("Removed Associations"));
        if (group != ini.end())
            if (const auto it = group->second.find(mimeType); it != group->second.end())
                removed << Ids(it->second);
    }
    // The caches come last, when every removal is known; they supply programs that merely declare
    // support for the type.
    for (const QString& folder : apps)
        take(ReadIni(folder + QStringLiteral("/mimeinfo.cache")), "MIME Cache");
    return ids;
}

QString Unescape(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else
            out += next;
    }
    return out;
}

// Turns an outcome code into its message. This unit itself produces 2, 3, 5, 27 and 31; a code
// without a case gets the general message.
TextId MessageOf(int code) {
    switch (code) {
        case 0:
            return TextId::OpenFileOutOfResources;
        case 2:
            return TextId::OpenFileNotFound;
        case 3:
            return TextId::OpenFilePathNotFound;
        case 5:
            return TextId::OpenFileAccessDenied;
        case 8:
            return TextId::OpenFileOutOfMemory;
        case 11:
            return TextId::OpenFileBadFormat;
        case 26:
            return TextId::OpenFileSharingViolation;
        case 27:
            return TextId::OpenFileBadAssociation;
        case 28:
            return TextId::OpenFileDdeTimeout;
        case 29:
            return TextId::OpenFileDdeFailure;
        case 30:
            return TextId::OpenFileDdeBusy;
        case 31:
            return TextId::OpenFileNoAssociation;
        default:
            return TextId::OpenFileOtherError;
    }
}

bool Readable(const fs::path& path) {
#if defined(__unix__) || defined(__APPLE__)
    // Asks the system rather than reading permission bits, so ownership, groups and access lists
    // are taken into account.
    return ::access(path.c_str(), R_OK) == 0;
#else
    std::error_code ec;
    return fs::exists(path, ec);
#endif
}

// Before any program is looked for: the codes of a path that cannot be opened at all.
int CheckPath(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        const fs::path folder = path.parent_path();
        // Tells a missing file from a missing folder: for /tmp/gone/a.txt the code is 2 when
        // /tmp/gone is a folder and 3 when it is not. A bare name has an empty parent and gives 2.
        return folder.empty() || fs::is_directory(folder, ec) ? 2 : 3;
    }
    return Readable(path) ? kOpenFileSucceeded : 5;
}

QString PathToQStringOf(const fs::path& path) {
    return QString::fromStdString(PathString(path));
}

// Returns a reference to the pointer, so that the same function serves to read and to set it. Null
// means the desktop launcher; the pointer is not owned.
FileLauncher*& ChosenLauncher() {
    static FileLauncher* chosen = nullptr;
    return chosen;
}

}  // namespace

std::optional<LaunchCommand> CommandFromExec(const QString& exec, const QString& file) {
    // Arguments split on blanks, double quotes grouping, with \" \` \$ \\ inside quotes.
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    // Two layers of escapes are undone in turn: the desktop file's here, the quoting rules in the
    // loop. A literal quote inside quotes is written \\" in the file; this pass leaves \" and the
    // loop leaves the quote.
    const QString line = Unescape(exec);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < line.size()) {
                word += line[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == u'"') {
            // A quote opens a word even if nothing follows inside it, so "" yields an empty
            // argument instead of vanishing.
            quoted = inWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // With a quote left open the word boundaries are unknown, so the line is refused rather than
    // guessed at.
    if (quoted) return std::nullopt;
    if (inWord) words << word;
    if (words.isEmpty()) return std::nullopt;

    LaunchCommand command;
    bool placed = false;
    // Codes are replaced after the split, so blanks or quotes in the file's path cannot make new
    // arguments. With file "/tmp/a b.txt", the line "/opt/my app/run" --open %f (path quoted)
    // gives the program /opt/my app/run and two arguments, --open and /tmp/a b.txt.
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString& arg = words[w];
        // A whole-word list code that stands alone gives the file as its own argument.
        QString out;
        bool dropped = false;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != u'%' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            const QChar code = arg[++i];
            if (code == u'%') {
                out += u'%';
            } else if (code == u'f' || code == u'F' || code == u'u' || code == u'U') {
                // All four codes receive the same plain path, and within a longer word too:
                // --file=%f becomes one argument.
                out += file;
                placed = true;
            } else if (arg.size() == 2) {
                dropped = true;  // %i, %c, %k and the deprecated codes
            }
        }
        if (dropped) continue;
        if (w == 0)
            command.Program = out;
        else
            command.Arguments << out;
    }
    if (command.Program.isEmpty()) return std::nullopt;
    if (!placed) command.Arguments << file;
    return command;
}

std::optional<LaunchCommand> DesktopFileLauncher::DefaultCommand(const QString& mimeType,
                                                                 const QString& file) {
    // An id whose entry is absent, hidden or has an unreadable Exec line does not end the search;
    // the next association is tried.
    for (const QString& id : AssociatedIds(mimeType)) {
        if (const auto exec = ExecOf(id))
            if (auto command = CommandFromExec(*exec, file)) return command;
    }
    return std::nullopt;
}

bool DesktopFileLauncher::Start(const LaunchCommand& command, const QString& workingFolder) {
    return QProcess::startDetached(command.Program, command.Arguments, workingFolder);
}

int OpenExternalFile(const std::string& path, FileLauncher& launcher, Interaction& interaction,
                     char languageFlag) {
    if (path.empty()) {
        interaction.Beep(BeepKind::Plain);
        interaction.Beep(BeepKind::Plain);
        return -1;
    }
    const fs::path native = FsPath(path);
    int code = CheckPath(native);
    if (code == kOpenFileSucceeded) {
        // The path must be absolute because the program starts in the file's own folder, where a
        // relative path would point elsewhere.
        const QString file = QFileInfo(PathToQStringOf(native)).absoluteFilePath();
        const QString folder = QFileInfo(file).absolutePath();
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(file);
        // "open" with the type's own program, then "read" with that of a
        // broader type (a CSV file read as plain text).
        QStringList types{mime.name()};
        types += mime.aliases();
        types += mime.allAncestors();
        // 31 stands while no type yields a usable command. Once a command has failed to start the
        // code is 27 and stays so, even if the remaining types have no program.
        code = 31;
        for (const QString& type : types) {
            const auto command = launcher.DefaultCommand(type, file);
            if (!command) continue;
            // The file is data for a program, never a program to run.
            if (QFileInfo(command->Program).absoluteFilePath() == file) continue;
            if (launcher.Start(*command, folder)) return kOpenFileSucceeded;
            code = 27;
        }
    }
    interaction.Message(MessageKind::Error, FillInPath(Text(MessageOf(code), languageFlag), path),
                        MessageButtons::Ok);
    return code;
}

FileLauncher& ExternalFileLauncher() {
    // Built on first use. The choice is made anew at each call, so a replacement takes effect at
    // the next one.
    static DesktopFileLauncher desktop;
    return ChosenLauncher() ? *ChosenLauncher() : desktop;
}

// The caller keeps ownership: the launcher must live until it is replaced, and null brings the
// desktop launcher back.
void SetExternalFileLauncher(FileLauncher* launcher) {
    ChosenLauncher() = launcher;
}

}  // namespace morvane
