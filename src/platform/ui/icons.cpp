/*
 * Supplies icons and pictures from SVG files compiled into the program. An IconKind is the index
 * into a table that gives the file name and, for some kinds, the name of a desktop theme icon,
 * which is then tried first with our own as the fallback. Resource paths are all built in one
 * function, which also registers the resource on its first call, so callers need no set-up of
 * their own.
 */
#include "platform/ui/icons.h"

#include <QPainter>
#include <QSvgRenderer>
#include <iterator>

// The resource lives in a static library: nothing else would keep it linked.
static void InitIconResource() {
    // This macro declares a function and cannot be used inside a namespace, hence its place above
    // morvane.
    Q_INIT_RESOURCE(icons);
}

namespace morvane {
namespace {

struct IconFile {
    const char* File;   // ours, in the icons resource
    const char* Theme;  // the freedesktop name of the same meaning, or nullptr
};

// In the order of IconKind. A desktop theme's icon is preferred only where it
// means exactly what the button does.
constexpr IconFile kIconFiles[] = {
    {"open", "document-open"},
    {"close-database", nullptr},
    {"new-database", "document-new"},
    {"delete-database", "edit-delete"},
    {"import-sheet", nullptr},
    {"import-text", nullptr},
    {"import-dbase", nullptr},
    {"quit", "application-exit"},
    {"restructure", nullptr},
    {"retype", nullptr},
    {"save", "document-save"},
    {"preview", "document-print-preview"},
    {"print", "document-print"},
    {"export-sheet", nullptr},
    {"export-text", nullptr},
    {"column-widths", nullptr},
    {"help", "help-contents"},
    {"append-sheet", nullptr},
    {"print-choice", nullptr},
    {"nav-first", "go-first"},
    {"nav-prior", "go-previous"},
    {"nav-next", "go-next"},
    {"nav-last", "go-last"},
    {"nav-insert", "list-add"},
    {"nav-delete", "list-remove"},
    {"nav-edit", nullptr},
    {"nav-post", nullptr},
    {"nav-cancel", nullptr},
    {"nav-refresh", "view-refresh"},
    {"sort", "view-sort-ascending"},
    {"seek", "edit-find"},
    {"seek-next", nullptr},
    {"seek-cancel", nullptr},
    {"filter-apply", nullptr},
    {"filter-remove", nullptr},
    {"filter-clear", "edit-clear"},
    {"pictures-only", nullptr},
    {"all-records", nullptr},
    {"about", "help-about"},
    {"abandon", "process-stop"},
    {"flag-english", nullptr},
    {"flag-french", nullptr},
    {"other-pictures", nullptr},
};
// Catches an entry added to only one of the table and the enum, as long as OtherPictures stays
// last. Two rows in the wrong order would pass and show the wrong pictures.
static_assert(std::size(kIconFiles) == static_cast<std::size_t>(IconKind::OtherPictures) + 1);

QString ResourcePath(const char* file) {
    // A local static is initialised once, on the first call; the comma expression runs the
    // registration and yields true.
    static const bool initialised = (InitIconResource(), true);
    (void)initialised;
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(file));
}

}  // namespace

QString IconResource(IconKind kind) {
    return ResourcePath(kIconFiles[static_cast<std::size_t>(kind)].File);
}

QIcon MakeIcon(IconKind kind) {
    const IconFile& icon = kIconFiles[static_cast<std::size_t>(kind)];
    const QIcon ours(ResourcePath(icon.File));
    // fromTheme returns ours when the theme has no icon of that name.
    return icon.Theme ? QIcon::fromTheme(QLatin1String(icon.Theme), ours) : ours;
}

QIcon ApplicationIcon() {
    return QIcon::fromTheme(QStringLiteral("org.morvane.Morvane"),
                            QIcon(ResourcePath("org.morvane.Morvane")));
}

QPixmap MakeWelcomePicture(int width, int height) {
    QPixmap pixmap(width, height);
    // A new pixmap has undefined content, which would show through wherever the SVG paints
    // nothing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QSvgRenderer(ResourcePath("welcome")).render(&p);
    return pixmap;
}

}  // namespace morvane
