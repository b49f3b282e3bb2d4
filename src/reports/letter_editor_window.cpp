/*
 * Runs a rich-text letter editor that stays in memory between uses. The constructor wires each
 * toolbar button to a handler that works on the one QTextEdit document, and the style handlers go
 * through ApplyToSelection. Text changes arrive in BodyChanged, which enables the save button;
 * that button's enabled state doubles as the unsaved-changes mark that Done reads. SaveBody and
 * OpenBody exchange the document with files and clear the mark, while Body hands a converted copy
 * to callers. Undo keeps its own two flags, shared between UndoOrRedo and BodyChanged.
 */
#include "reports/letter_editor_window.h"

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

// Counts the longest stretch without white space, in UTF-16 units. For "ab cde" run goes 1, 2, 0,
// 1, 2, 3, so the result is 3; an empty text gives 0. Line breaks count as space too, so a word
// never runs on into the next paragraph.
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
    // A new pixmap holds undefined pixels, so it must be cleared before the letter is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Liberation Serif"));
    // The size is set in pixels so that the letter fits the 24 pixel square whatever the screen
    // resolution: the default 13 gives 17 pixels, and the 17 of the bold button gives 21.
    font.setPixelSize(points + 4);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// The desktop's icon theme comes first; the style's standard icon stands in where the theme has no
// icon of that name.
QIcon Themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget) {
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

// Binary mode keeps line ends and RTF bytes exactly as stored. A file that cannot be opened gives
// nullopt, while an empty file gives an empty string, which OpenBody loads as a body.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

// The window flags ask for a title bar without a close button, so that leaving normally goes
// through Done and its question about unsaved changes. The printer factory starts as the default
// printer and can be replaced later through SetPrinterFactory.
LetterEditorWindow::LetterEditorWindow(const MainWindowContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      context_(context),
      printers_(reports::DefaultPrinter) {
    setObjectName(QStringLiteral("TForm14"));
    setFixedSize(850, 600);
    setWindowTitle(QStringLiteral("Morvane"));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    // Creates one button, connects it and appends it to the bar, so the order of the calls below
    // is the order on screen. The handler is a member function pointer, hence each handler takes
    // no arguments.
    auto button = [this, bar](const char* name, const QIcon& icon, void (LetterEditorWindow::*handler)()) {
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
    standardFontButton = button("ToolButton1", Glyph(QStringLiteral("A"), Qt::black, false, false, false),
                                &LetterEditorWindow::UseStandardFont);
    boldButton = button("ToolButton2", Glyph(QStringLiteral("A"), Qt::black, true, false, false, 17),
                        &LetterEditorWindow::ToggleBold);
    redButton = button("ToolButton3", Glyph(QStringLiteral("A"), Qt::red, true, false, false),
                       &LetterEditorWindow::ColourRed);
    blueButton = button("ToolButton4", Glyph(QStringLiteral("A"), Qt::blue, false, false, false),
                        &LetterEditorWindow::ColourBlue);
    greenButton = button("ToolButton5", Glyph(QStringLiteral("A"), QColor(0, 128, 0), false, false, false),
                         &LetterEditorWindow::ColourGreen);
    underlineButton = button("ToolButton6", Glyph(QStringLiteral("S"), Qt::black, false, false, true),
                             &LetterEditorWindow::ToggleUnderline);
    italicButton = button("ToolButton8", Glyph(QStringLiteral("I"), Qt::black, false, true, false),
                          &LetterEditorWindow::ToggleItalic);
    gap();
    eraseButton = button("ToolButton10", Themed("edit-clear", QStyle::SP_DialogDiscardButton, this),
                         &LetterEditorWindow::EraseSelection);
    undoButton = button("ToolButton11", Themed("edit-undo", QStyle::SP_ArrowBack, this),
                        &LetterEditorWindow::UndoOrRedo);
    gap();
    cutButton = button("ToolButton13", Themed("edit-cut", QStyle::SP_DialogDiscardButton, this),
                       &LetterEditorWindow::CutSelection);
    copyButton = button("ToolButton14", Themed("edit-copy", QStyle::SP_FileDialogDetailedView, this),
                        &LetterEditorWindow::CopySelection);
    pasteButton = button("ToolButton15", Themed("edit-paste", QStyle::SP_FileDialogContentsView, this),
                         &LetterEditorWindow::PasteClipboard);
    gap();
    printButton = button("ToolButton17", Themed("document-print", QStyle::SP_ComputerIcon, this),
                         &LetterEditorWindow::PrintBody);
    saveButton = button("ToolButton18", Themed("document-save", QStyle::SP_DialogSaveButton, this),
                        &LetterEditorWindow::SaveBody);
    openButton = button("ToolButton19", Themed("document-open", QStyle::SP_DialogOpenButton, this),
                        &LetterEditorWindow::OpenBody);
    gap();
    doneButton = button("ToolButton21", Themed("dialog-ok", QStyle::SP_DialogOkButton, this),
                        &LetterEditorWindow::Done);
    bar->addStretch();
    // Nothing to save yet. BodyChanged enables the button, and Done takes an enabled button to
    // mean unsaved changes.
    saveButton->setEnabled(false);

    bodyEditor = new QTextEdit(this);
    bodyEditor->setObjectName(QStringLiteral("RichEdit6"));
    // Pasted text keeps its formatting, which the RTF written by SaveBody can then carry.
    bodyEditor->setAcceptRichText(true);
    QFont body(QStringLiteral("Liberation Sans"));
    body.setPointSize(10);
    bodyEditor->document()->setDefaultFont(body);
    // Connected after the default font is set, so that preparing the empty document cannot reach
    // BodyChanged.
    connect(bodyEditor, &QTextEdit::textChanged, this, &LetterEditorWindow::BodyChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(bodyEditor, 1);
    // Comes last because the texts are applied to the window's controls, which must exist by then.
    ApplyLanguage(context_.State.LanguageFlag);
}

void LetterEditorWindow::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm14"), languageFlag);
}

// Converts the whole document on each call. The result is a snapshot: typing after the call does
// not change a body already handed out, and its holders share it read-only.
std::shared_ptr<const richtext::RichDocument> LetterEditorWindow::Body() const {
    return std::make_shared<const richtext::RichDocument>(
        richtext::FromTextDocument(*bodyEditor->document()));
}

void LetterEditorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PrepareForShow();
}

// Runs at each show event, so a file name that SaveBody or OpenBody put in the title gives way to
// the plain title when the window comes back. The body and the save button are left as they were.
void LetterEditorWindow::PrepareForShow() {
    emit Shown();  // the output choice window hides
    setWindowTitle(QStringLiteral("Morvane"));
}

// Called for typing, formatting, loading, undo and redo alike. A change that does not come from
// UndoOrRedo ends the undo and redo alternation, so the next press of the undo button undoes that
// new change.
void LetterEditorWindow::BodyChanged() {
    if (!undoing_) undoneLast_ = false;
    // The button is switched on here but not off: undoing back to the saved text leaves it enabled
    // until SaveBody or OpenBody disables it.
    if (bodyEditor->document()->isModified()) saveButton->setEnabled(true);
}

// Merging changes just the properties set in the format and keeps the others. With a selection the
// selected text is restyled; without one, the second call sets the style of the text typed next at
// the cursor.
void LetterEditorWindow::ApplyToSelection(const QTextCharFormat& format) {
    QTextCursor cursor = bodyEditor->textCursor();
    if (cursor.hasSelection()) cursor.mergeCharFormat(format);
    bodyEditor->mergeCurrentCharFormat(format);
}

// The buttons that name a style set it whole: bold only, underline only.
void LetterEditorWindow::UseStandardFont() {
    // Sets every property that the other style buttons touch, so their effects are all taken back.
    // The result is Verdana 11, not the Liberation Sans 10 in which a new body starts.
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Verdana")});
    format.setFontPointSize(11);
    format.setForeground(Qt::black);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    ApplyToSelection(format);
}

void LetterEditorWindow::ToggleBold() {
    QTextCharFormat format;
    format.setFontPointSize(14);
    ApplyToSelection(format);
}

// Red is a complete emphasis: besides the colour it sets bold and clears italic and underline,
// unlike blue and green, which change the colour alone.
void LetterEditorWindow::ColourRed() {
    QTextCharFormat format;
    format.setForeground(Qt::red);
    format.setFontWeight(QFont::Bold);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    ApplyToSelection(format);
}

// Weight, italic and underline are not in the format and so survive: text made red, and thereby
// bold, turns into bold blue.
void LetterEditorWindow::ColourBlue() {
    QTextCharFormat format;
    format.setForeground(Qt::blue);
    ApplyToSelection(format);
}

void LetterEditorWindow::ColourGreen() {
    QTextCharFormat format;
    // The same dark green as on the button's letter; Qt::green would be the much brighter 0, 255,
    // 0.
    format.setForeground(QColor(0, 128, 0));
    ApplyToSelection(format);
}

// Sets the underline rather than switching it, so a second press changes nothing. Colour, family
// and size stay: bold red text becomes underlined red in normal weight.
void LetterEditorWindow::ToggleUnderline() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(true);
    ApplyToSelection(format);
}

// Clears the underline, as ToggleUnderline clears italic, so the two styles replace each other
// instead of adding up.
void LetterEditorWindow::ToggleItalic() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(true);
    format.setFontUnderline(false);
    ApplyToSelection(format);
}

void LetterEditorWindow::EraseSelection() {
    bodyEditor->cut();
}

// One level of undo: the second use puts the change back.
void LetterEditorWindow::UndoOrRedo() {
    // Undo and redo emit textChanged while they run. This flag tells BodyChanged that the change
    // is not a new edit, so it leaves undoneLast_ alone.
    undoing_ = true;
    // After typing, the first press undoes and sets undoneLast_, the second redoes and clears it,
    // the third undoes again. Typing after an undo clears the flag through BodyChanged, so the
    // next press undoes the new text.
    if (undoneLast_ && bodyEditor->document()->isRedoAvailable()) {
        bodyEditor->redo();
        undoneLast_ = false;
    } else {
        bodyEditor->undo();
        undoneLast_ = true;
    }
    undoing_ = false;
}

void LetterEditorWindow::CutSelection() {
    bodyEditor->cut();
}
void LetterEditorWindow::CopySelection() {
    bodyEditor->copy();
}
void LetterEditorWindow::PasteClipboard() {
    bodyEditor->paste();
}

void LetterEditorWindow::PrintBody() {
    const char flag = context_.State.LanguageFlag;
    // An empty factory and a factory that returns null are treated alike: the user gets the
    // message and nothing is printed.
    std::unique_ptr<QPrinter> printer = printers_ ? printers_() : nullptr;
    if (!printer) {
        context_.Dialogs.Message(MessageKind::Error, Text(TextId::ReportNoPrinter, flag));
        return;
    }
    // The print job bears the main window's title, not this editor's, whose title may be a file
    // name.
    printer->setDocName(context_.Window.windowTitle());
    bodyEditor->document()->print(printer.get());
}

// The file name follows from the path of the opened database, so the user is not asked for one,
// only whether an existing file may be replaced. Any answer but Yes leaves both the file and the
// unsaved mark as they are.
void LetterEditorWindow::SaveBody() {
    const char flag = context_.State.LanguageFlag;
    const std::string name = reports::LetterFileName(context_.State.OpenedPath);
    std::error_code ec;
    // With the error code argument, a check that fails counts as "does not exist" instead of
    // throwing; the write below then reports its own error.
    if (std::filesystem::exists(FsPath(name), ec) &&
        context_.Dialogs.Message(MessageKind::Confirmation,
                                 TextWith(TextId::ReportFileExists, flag, PathToAnsi(name)),
                                 MessageButtons::YesCancel) != DialogAnswer::Yes)
        return;
    std::string error;
    if (!reports::WriteExportFile(FsPath(name),
                                  richtext::WriteRtf(richtext::FromTextDocument(*bodyEditor->document())),
                                  false, error)) {
        context_.Dialogs.Message(MessageKind::Error,
                                 TextWith(TextId::ReportFileNotWritten, flag, PathToAnsi(name), error));
        return;
    }
    // Reached after a successful write only. A failed one returns above with the save button still
    // enabled, so the user can try again and Done still asks.
    setWindowTitle(PathToQString(name));
    bodyEditor->document()->setModified(false);
    saveButton->setEnabled(false);
    context_.Dialogs.Message(MessageKind::Information, TextWith(TextId::LetterSaved, flag, PathToAnsi(name)),
                             MessageButtons::Yes);
}

void LetterEditorWindow::OpenBody() {
    const char flag = context_.State.LanguageFlag;
    FileChoice choice;
    choice.Title = Text(TextId::LetterOpenTitle, flag);
    choice.Filter = Text(TextId::LetterOpenFilter, flag);
    choice.InitialFolder = context_.State.InstallFolder;
    std::optional<std::string> picked = context_.Dialogs.OpenFileName(choice);
    // Cancelling the dialog leaves body, title and save button untouched.
    if (!picked) return;
    // The file is read completely before the document is touched, so a file that cannot be opened
    // does not cost the user the current body.
    std::optional<std::string> bytes = ReadWholeFile(FsPath(*picked));
    if (!bytes) {
        context_.Dialogs.Message(MessageKind::Error,
                                 "Read error on file :\n\n " + PathToAnsi(*picked) + "\n\n");
        return;
    }
    LoadBody(*bytes);
    setWindowTitle(PathToQString(*picked));
    // Must follow LoadBody: replacing the text emits textChanged, and BodyChanged may enable the
    // button again.
    saveButton->setEnabled(false);
}

void LetterEditorWindow::LoadBody(std::string_view bytes) {
    // Qt's wrap at word boundaries is quadratic in the length of a word wider
    // than a line: load such a body with words cut anywhere, and give it the
    // usual wrapping back only when no word is that long.
    bodyEditor->setWordWrapMode(QTextOption::WrapAnywhere);
    // The wrap mode has to be set before this call, since the new text is laid out with the mode
    // then in force. Afterwards a longest word of 1999 characters restores the usual wrapping,
    // while one of 2000 keeps the cut-anywhere mode.
    richtext::LoadIntoTextDocument(bytes, *bodyEditor->document());
    if (LongestWord(bodyEditor->document()->toPlainText()) < kLongestWrappedWord)
        bodyEditor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// Yes leaves without saving, and any other answer keeps the window open. Hiding does not discard
// the changes: the body stays, the save button stays enabled, and the next Done asks again.
void LetterEditorWindow::Done() {
    if (saveButton->isEnabled() &&
        context_.Dialogs.Message(MessageKind::Confirmation,
                                 Text(TextId::LetterNotSaved, context_.State.LanguageFlag),
                                 MessageButtons::YesCancel) != DialogAnswer::Yes)
        return;
    hide();
}

}  // namespace morvane
