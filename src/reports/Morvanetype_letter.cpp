/*
 * Runs a rich text editor window with a toolbar for styles, undo, clipboard, printing, saving and
 * loading. The document inside RichEdit6 is the one body the handlers work on, and Body converts
 * it for use outside the window. The enabled state of ToolButton18 doubles as the unsaved mark:
 * RichEdit6Change turns it on, a successful save or load turns it off, and ToolButton21Click asks
 * before hiding while it is on. Saving writes RTF under a name derived from the opened path, while
 * loading goes through LoadBody, which also chooses the wrap mode.
 */
#include "reports/Morvanetype_letter.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QStyle>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/file_path.h"
#include "base/texts.h"
#include "platform/richtext/rich_text_qt.h"
#include "platform/richtext/rtf_writer.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/qt_text.h"
#include "reports/report_dispatch.h"

namespace morvane {
namespace {

// No line of the editor is wider than this many characters.
constexpr qsizetype kLongestWrappedWord = 2000;

// Length in UTF-16 units of the longest stretch without white space: "ab cde" gives 3, empty or
// blank text gives 0. The line breaks of plain text count as space, so a word does not run on from
// one paragraph into the next.
qsizetype LongestWord(const QString& text) {
    qsizetype longest = 0, run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// A letter drawn in its own style, for the formatting buttons.
QIcon Glyph(const QString& text, const QColor& colour, bool bold, bool italic, bool underline,
            int points = 13) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Liberation Serif"));
    // The size is in pixels, not points: the default 13 gives 17 pixels and ToolButton2's 17 gives
    // 21, both below the 24 of the pixmap.
    font.setPixelSize(points + 4);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// The desktop theme's icon wins; the style's standard one is used when the theme has none of that
// name.
QIcon Themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget) {
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

// A file that cannot be opened gives nullopt and an empty file an empty string, so the caller can
// tell the two apart. Binary mode keeps line ends as they are stored.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

// CustomizeWindowHint with just the title hint asks for a title bar without a close button, which
// leaves ToolButton21 and its question about unsaved text as the way out offered to the user.
TForm14::TForm14(const MainWindowContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      context_(context),
      printers_(reports::DefaultPrinter) {
    setObjectName(QStringLiteral("TForm14"));
    setFixedSize(850, 600);
    setWindowTitle(QStringLiteral("Morvane"));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    // Each button joins the bar as it is made, so the order of the calls below is the order on
    // screen.
    auto button = [this, bar](const char* name, const QIcon& icon, void (TForm14::*handler)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(icon);
        b->setIconSize(QSize(22, 22));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);  // the selection stays in the text
        connect(b, &QToolButton::clicked, this, handler);
        bar->addWidget(b);
        return b;
    };
    auto gap = [bar] { bar->addSpacing(10); };
    ToolButton1 = button("ToolButton1", Glyph(QStringLiteral("A"), Qt::black, false, false, false),
                         &TForm14::ToolButton1Click);
    ToolButton2 = button("ToolButton2", Glyph(QStringLiteral("A"), Qt::black, true, false, false, 17),
                         &TForm14::ToolButton2Click);
    ToolButton3 = button("ToolButton3", Glyph(QStringLiteral("A"), Qt::red, true, false, false),
                         &TForm14::ToolButton3Click);
    ToolButton4 = button("ToolButton4", Glyph(QStringLiteral("A"), Qt::blue, false, false, false),
                         &TForm14::ToolButton4Click);
    ToolButton5 = button("ToolButton5", Glyph(QStringLiteral("A"), QColor(0, 128, 0), false, false, false),
                         &TForm14::ToolButton5Click);
    ToolButton6 = button("ToolButton6", Glyph(QStringLiteral("S"), Qt::black, false, false, true),
                         &TForm14::ToolButton6Click);
    ToolButton8 = button("ToolButton8", Glyph(QStringLiteral("I"), Qt::black, false, true, false),
                         &TForm14::ToolButton8Click);
    gap();
    ToolButton10 = button("ToolButton10", Themed("edit-clear", QStyle::SP_DialogDiscardButton, this),
                          &TForm14::ToolButton10Click);
    ToolButton11 =
        button("ToolButton11", Themed("edit-undo", QStyle::SP_ArrowBack, this), &TForm14::ToolButton11Click);
    gap();
    ToolButton13 = button("ToolButton13", Themed("edit-cut", QStyle::SP_DialogDiscardButton, this),
                          &TForm14::ToolButton13Click);
    ToolButton14 = button("ToolButton14", Themed("edit-copy", QStyle::SP_FileDialogDetailedView, this),
                          &TForm14::ToolButton14Click);
    ToolButton15 = button("ToolButton15", Themed("edit-paste", QStyle::SP_FileDialogContentsView, this),
                          &TForm14::ToolButton15Click);
    gap();
    ToolButton17 = button("ToolButton17", Themed("document-print", QStyle::SP_ComputerIcon, this),
                          &TForm14::ToolButton17Click);
    ToolButton18 = button("ToolButton18", Themed("document-save", QStyle::SP_DialogSaveButton, this),
                          &TForm14::ToolButton18Click);
    ToolButton19 = button("ToolButton19", Themed("document-open", QStyle::SP_DialogOpenButton, this),
                          &TForm14::ToolButton19Click);
    gap();
    ToolButton21 = button("ToolButton21", Themed("dialog-ok", QStyle::SP_DialogOkButton, this),
                          &TForm14::ToolButton21Click);
    bar->addStretch();
    // There is nothing to save yet; RichEdit6Change turns the button on at the first modification.
    ToolButton18->setEnabled(false);

    RichEdit6 = new QTextEdit(this);
    RichEdit6->setObjectName(QStringLiteral("RichEdit6"));
    RichEdit6->setAcceptRichText(true);
    QFont body(QStringLiteral("Liberation Sans"));
    body.setPointSize(10);
    // This font serves text that carries none of its own. ToolButton1 sets Verdana 11 explicitly,
    // so it does not bring text back to this default.
    RichEdit6->document()->setDefaultFont(body);
    connect(RichEdit6, &QTextEdit::textChanged, this, &TForm14::RichEdit6Change);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(RichEdit6, 1);
    ApplyLanguage(context_.State.LanguageFlag);
}

void TForm14::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm14"), languageFlag);
}

// Each call converts the body afresh into a separate object, so later edits do not show in a
// result already handed out; call again to get them.
std::shared_ptr<const richtext::RichDocument> TForm14::Body() const {
    return std::make_shared<const richtext::RichDocument>(richtext::FromTextDocument(*RichEdit6->document()));
}

void TForm14::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TForm14::FormShow() {
    emit Shown();  // the output choice window hides
    // A file name put in the title by a save or a load lasts until the next show.
    setWindowTitle(QStringLiteral("Morvane"));
}

void TForm14::RichEdit6Change() {
    // A change that does not come from ToolButton11 is a new edit, so the next use of that button
    // must undo it, not redo an older one.
    if (!undoing_) undoneLast_ = false;
    if (RichEdit6->document()->isModified()) ToolButton18->setEnabled(true);
}

// Only the properties set in format are merged, the rest of the text's style stays. With no
// selection, the merge into the current format styles what is typed next.
void TForm14::ApplyToSelection(const QTextCharFormat& format) {
    QTextCursor cursor = RichEdit6->textCursor();
    if (cursor.hasSelection()) cursor.mergeCharFormat(format);
    RichEdit6->mergeCurrentCharFormat(format);
}

// The buttons that name a style set it whole: bold only, underline only.
void TForm14::ToolButton1Click() {
    // Sets every property the other style buttons touch, and the family as well, so it takes text
    // back to plain black whichever of them was used before.
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Verdana")});
    format.setFontPointSize(11);
    format.setForeground(Qt::black);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    ApplyToSelection(format);
}

void TForm14::ToolButton2Click() {
    QTextCharFormat format;
    format.setFontPointSize(14);
    ApplyToSelection(format);
}

void TForm14::ToolButton3Click() {
    QTextCharFormat format;
    format.setForeground(Qt::red);
    format.setFontWeight(QFont::Bold);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    ApplyToSelection(format);
}

void TForm14::ToolButton4Click() {
    // Colour alone is set here, unlike the red button, which also fixes weight, slope and
    // underline: bold text stays bold when it turns blue.
    QTextCharFormat format;
    format.setForeground(Qt::blue);
    ApplyToSelection(format);
}

void TForm14::ToolButton5Click() {
    QTextCharFormat format;
    format.setForeground(QColor(0, 128, 0));
    ApplyToSelection(format);
}

void TForm14::ToolButton6Click() {
    // Colour, size and family are left alone: red bold text becomes red underlined text of normal
    // weight.
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(true);
    ApplyToSelection(format);
}

void TForm14::ToolButton8Click() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(true);
    format.setFontUnderline(false);
    ApplyToSelection(format);
}

void TForm14::ToolButton10Click() {
    RichEdit6->cut();
}

// One level of undo: the second use puts the change back.
void TForm14::ToolButton11Click() {
    // undo and redo emit textChanged from inside the call; the flag keeps RichEdit6Change from
    // taking that for a new edit.
    undoing_ = true;
    // Type a word and press three times: it goes, comes back and goes again. Typing between
    // presses clears undoneLast_, so the next press undoes that typing. With nothing to redo, the
    // press falls through to undo.
    if (undoneLast_ && RichEdit6->document()->isRedoAvailable()) {
        RichEdit6->redo();
        undoneLast_ = false;
    } else {
        RichEdit6->undo();
        undoneLast_ = true;
    }
    undoing_ = false;
}

void TForm14::ToolButton13Click() {
    RichEdit6->cut();
}
void TForm14::ToolButton14Click() {
    RichEdit6->copy();
}
void TForm14::ToolButton15Click() {
    RichEdit6->paste();
}

void TForm14::ToolButton17Click() {
    const char flag = context_.State.LanguageFlag;
    // No factory and a factory that yields no printer end the same way, in the error message. The
    // printer is owned here and must outlive the print call below.
    std::unique_ptr<QPrinter> printer = printers_ ? printers_() : nullptr;
    if (!printer) {
        context_.Dialogs.Message(MessageKind::Error, Text(TextId::ReportNoPrinter, flag));
        return;
    }
    printer->setDocName(context_.Window.windowTitle());
    RichEdit6->document()->print(printer.get());
}

void TForm14::ToolButton18Click() {
    const char flag = context_.State.LanguageFlag;
    const std::string name = reports::LetterFileName(context_.State.OpenedPath);
    std::error_code ec;
    // With an error code, exists does not throw and answers false on failure, so the question is
    // skipped and the write is tried at once. Any answer but Yes leaves the file alone and the
    // letter still marked unsaved.
    if (std::filesystem::exists(FsPath(name), ec) &&
        context_.Dialogs.Message(MessageKind::Confirmation,
                                 TextWith(TextId::ReportFileExists, flag, PathToAnsi(name)),
                                 MessageButtons::YesCancel) != DialogAnswer::Yes)
        return;
    std::string error;
    if (!reports::WriteExportFile(FsPath(name),
                                  richtext::WriteRtf(richtext::FromTextDocument(*RichEdit6->document())),
                                  false, error)) {
        context_.Dialogs.Message(MessageKind::Error,
                                 TextWith(TextId::ReportFileNotWritten, flag, PathToAnsi(name), error));
        return;
    }
    // Reached after a successful write only; a failed one leaves the title, the modified flag and
    // the button as they were. Clearing the flag makes this text the saved state, and the next
    // edit sets it again and so re-enables the button.
    setWindowTitle(PathToQString(name));
    RichEdit6->document()->setModified(false);
    ToolButton18->setEnabled(false);
    context_.Dialogs.Message(MessageKind::Information, TextWith(TextId::LetterSaved, flag, PathToAnsi(name)),
                             MessageButtons::Yes);
}

void TForm14::ToolButton19Click() {
    const char flag = context_.State.LanguageFlag;
    FileChoice choice;
    choice.Title = Text(TextId::LetterOpenTitle, flag);
    choice.Filter = Text(TextId::LetterOpenFilter, flag);
    choice.InitialFolder = context_.State.InstallFolder;
    std::optional<std::string> picked = context_.Dialogs.OpenFileName(choice);
    if (!picked) return;
    std::optional<std::string> bytes = ReadWholeFile(FsPath(*picked));
    // The file is read whole before the editor is touched, so a failed read keeps the current
    // body.
    if (!bytes) {
        context_.Dialogs.Message(MessageKind::Error,
                                 "Read error on file :\n\n " + PathToAnsi(*picked) + "\n\n");
        return;
    }
    LoadBody(*bytes);
    setWindowTitle(PathToQString(*picked));
    // Must follow LoadBody: replacing the text can fire RichEdit6Change, which may turn the button
    // on.
    ToolButton18->setEnabled(false);
}

void TForm14::LoadBody(std::string_view bytes) {
    // Qt's wrap at word boundaries is quadratic in the length of a word wider
    // than a line: load such a body with words cut anywhere, and give it the
    // usual wrapping back only when no word is that long.
    RichEdit6->setWordWrapMode(QTextOption::WrapAnywhere);
    richtext::LoadIntoTextDocument(bytes, *RichEdit6->document());
    // Measured on the loaded text, not on the bytes, so RTF markup does not count. A longest word
    // of 1999 gets the usual wrapping back; one of 2000 stays with words cut anywhere.
    if (LongestWord(RichEdit6->document()->toPlainText()) < kLongestWrappedWord)
        RichEdit6->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TForm14::ToolButton21Click() {
    // Yes hides without saving. The body stays in the editor and ToolButton18 stays on, so the
    // question comes again at the next attempt to leave unless the letter is saved or another one
    // loaded.
    if (ToolButton18->isEnabled() &&
        context_.Dialogs.Message(MessageKind::Confirmation,
                                 Text(TextId::LetterNotSaved, context_.State.LanguageFlag),
                                 MessageButtons::YesCancel) != DialogAnswer::Yes)
        return;
    hide();
}

}  // namespace morvane
