/*
 * Edits a record's picture list as ten table rows with thumbnails. Showing the window reads the
 * list through the link, fills the cells and starts a thumbnail for each entry, from the decoder's
 * cache or by a request whose ticket is kept per entry. The cells are the working copy: opening,
 * enlarging and writing back read their text, and the record changes only when WriteBackEntries
 * hands over the joined list. Entries count from 1, but table rows and arrays from 0. The
 * constructor builds the controls before connecting them, because the Connect methods use the
 * pointers the Build methods set.
 */
#include "view/multimedia_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>

#include "base/file_path.h"
#include "base/texts.h"
#include "platform/os/external_file.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/icons.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/qt_text.h"
#include "view/picture_decoder_qt.h"
#include "view/picture_file.h"

namespace morvane {
namespace {

// ThumbnailDblClick takes a width of kThumbWidth to mean "not enlarged", so kLargeSide must stay
// different from it.
constexpr int kThumbWidth = 140, kThumbHeight = 130, kLargeSide = 300;
// Thumbnails lie 8 apart both ways: the lefts step by 140 + 8 = 148, the tops by 130 + 8 = 138.
constexpr int kLefts[] = {8, 156, 304, 452, 600};
constexpr int kTops[] = {220, 358};
constexpr int kGridX = 8, kGridY = 8, kRowHeight = 18, kHeaderHeight = 20;
// The table ends at 8 + 681 = 689, so the buttons start 4 beyond it.
constexpr int kButtonsX = 693;

}  // namespace

// Five thumbnails to a row: k = 7 gives i = 6, so column 1 and row 1, with its corner at 156, 358.
// The tables of positions cover k from 1 to 10 and nothing checks k here.
QRect MultimediaWindow::HomeGeometry(int k) {
    const int i = k - 1;
    return {kLefts[i % 5], kTops[i / 5], kThumbWidth, kThumbHeight};
}

// CustomizeWindowHint with the title hint alone asks for a title bar without a close button. The
// window has no parent, so Qt does not delete it along with another widget.
MultimediaWindow::MultimediaWindow(const MainWindowContext& main, TenPicturesLink link,
                                   view::PictureDecoder& decoder, FileLauncher& launcher)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      main_(main),
      link_(std::move(link)),
      decoder_(decoder),
      launcher_(launcher) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Multimedia"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    resize(752, 540);

    BuildEntryTable();
    BuildEntryRows();
    BuildBevels();
    BuildOkAndCloseButtons();
    ConnectEntryRows();
    ConnectOkAndClose();
    ConnectDecoder();
}

void MultimediaWindow::BuildEntryTable() {
    entryTable = new QTableWidget(view::kPictureEntryCount, 2, this);
    entryTable->setObjectName(QStringLiteral("SG1"));
    entryTable->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
    entryTable->setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("Fichier")));
    entryTable->verticalHeader()->hide();
    // The buttons beside the rows are placed by arithmetic on kRowHeight, so a row that changed
    // its height would slide away from its buttons.
    entryTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    entryTable->verticalHeader()->setDefaultSectionSize(kRowHeight);
    entryTable->horizontalHeader()->setFixedHeight(kHeaderHeight);
    entryTable->horizontalHeader()->setStretchLastSection(true);
    entryTable->setColumnWidth(0, 32);
    entryTable->setColumnWidth(1, 645);
    // Ten rows give a height of 20 + 180 + 4 = 204. All rows fit without scrolling, which the
    // hidden scroll bars rely on, and the table ends just above the thumbnails at 220.
    entryTable->setGeometry(kGridX, kGridY, 32 + 645 + 4,
                            kHeaderHeight + view::kPictureEntryCount * kRowHeight + 4);
    entryTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    entryTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    entryTable->setSelectionMode(QAbstractItemView::SingleSelection);
    entryTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    for (int k = 1; k <= view::kPictureEntryCount; ++k) {
        auto* number = new QTableWidgetItem(QString::number(k));
        // Enabled but neither selectable nor editable: the number column is only a label.
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignCenter);
        entryTable->setItem(k - 1, 0, number);
        // SetEntry uses this item without a test for null, so each row needs one from the start.
        entryTable->setItem(k - 1, 1, new QTableWidgetItem);
    }
}

// Each entry's two buttons beside its row of the table, and its thumbnail;
// made entry by entry, which is their tab order.
void MultimediaWindow::BuildEntryRows() {
    for (int k = 1; k <= view::kPictureEntryCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        // Must follow the table's own layout: entry 3 gives 8 + 20 + 2 + 36 = 66.
        const int rowY = kGridY + kHeaderHeight + 2 + (k - 1) * kRowHeight;
        auto* choose = new QToolButton(this);
        // The choose buttons are BitBtn13 to BitBtn22 and the open buttons BitBtn3 to BitBtn12,
        // clear of BitBtn1 and BitBtn2 at the bottom of the window.
        choose->setObjectName(QStringLiteral("BitBtn%1").arg(12 + k));
        choose->setIcon(MakeIcon(IconKind::Open));
        choose->setGeometry(kButtonsX, rowY, 24, kRowHeight);
        chooseButtons_[i] = choose;
        auto* open = new QToolButton(this);
        open->setObjectName(QStringLiteral("BitBtn%1").arg(2 + k));
        open->setIcon(MakeIcon(IconKind::OtherPictures));
        open->setGeometry(kButtonsX + 26, rowY, 24, kRowHeight);
        openButtons_[i] = open;

        auto* image = new PictureBox(this);
        // The number is padded to two digits: Image_01 to Image_10.
        image->setObjectName(QStringLiteral("Image_%1").arg(k, 2, 10, QLatin1Char('0')));
        image->setGeometry(HomeGeometry(k));
        image->setFrameShape(QFrame::Box);
        image->setStyleSheet(QStringLiteral("color: #d0d0d0"));
        images_[i] = image;
    }
}

void MultimediaWindow::BuildBevels() {
    // Four horizontal and two vertical lines framing the two rows of thumbnails. The loop runs
    // over bevels_, so this list needs as many rectangles as that array has places.
    const QRect bevels[] = {{8, 215, 732, 2}, {8, 353, 732, 2},   {8, 491, 732, 2},
                            {4, 215, 2, 278}, {742, 215, 2, 278}, {8, 211, 732, 2}};
    for (std::size_t b = 0; b < bevels_.size(); ++b) {
        auto* bevel = new QFrame(this);
        bevel->setObjectName(QStringLiteral("Bevel%1").arg(b + 1));
        bevel->setFrameShape(bevels[b].width() > bevels[b].height() ? QFrame::HLine : QFrame::VLine);
        bevel->setFrameShadow(QFrame::Sunken);
        bevel->setGeometry(bevels[b]);
        bevel->lower();
        bevels_[b] = bevel;
    }
}

// Both buttons read OK at first: the bold red one writes the entries back, the struck-out one
// leaves without writing.
void MultimediaWindow::BuildOkAndCloseButtons() {
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setToolTip(QStringLiteral("Go"));
    QFont bold = okButton->font();
    bold.setBold(true);
    okButton->setFont(bold);
    QPalette red = okButton->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    okButton->setPalette(red);
    okButton->setGeometry(568, 500, 84, 30);
    closeButton = new QPushButton(QStringLiteral("OK"), this);
    closeButton->setObjectName(QStringLiteral("BitBtn2"));
    closeButton->setToolTip(QStringLiteral("Stop"));
    QFont struck = closeButton->font();
    struck.setStrikeOut(true);
    closeButton->setFont(struck);
    closeButton->setGeometry(658, 500, 84, 30);
}

void MultimediaWindow::ConnectEntryRows() {
    for (int k = 1; k <= view::kPictureEntryCount; ++k) {
        // k is captured by value, because the loop variable is gone by the time a button is
        // clicked.
        connect(ChooseButton(k), &QToolButton::clicked, this, [this, k] { ChooseEntry(k); });
        connect(OpenButton(k), &QToolButton::clicked, this, [this, k] { OpenEntry(k); });
        // Thumbnail 2 answers a single click, the others a double click.
        connect(Thumbnail(k), k == 2 ? &PictureBox::clicked : &PictureBox::doubleClicked, this,
                [this, k] { ThumbnailDblClick(k); });
    }
}

void MultimediaWindow::ConnectOkAndClose() {
    connect(okButton, &QPushButton::clicked, this, &MultimediaWindow::WriteBackEntries);
    connect(closeButton, &QPushButton::clicked, this, &MultimediaWindow::CloseWithoutWriting);
    // Escape goes through close, so closeEvent asks for confirmation. The two buttons end in hide,
    // which sends no close event and so asks nothing.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// A decoded picture is shown only by the thumbnail whose latest request it
// answers.
void MultimediaWindow::ConnectDecoder() {
    connect(
        &decoder_, &view::PictureDecoder::decoded, this, [this](int slot, int ticket, const QImage& picture) {
            // Turns the slot back into an entry: slot 103 is entry 3. Other users of the decoder
            // have slots outside this range, and the range test comes first because it guards the
            // index into tickets_.
            const int k = slot - kThumbnailSlot;
            if (k < 1 || k > view::kPictureEntryCount || tickets_[static_cast<std::size_t>(k - 1)] != ticket)
                return;
            Thumbnail(k)->SetPicture(picture);
        });
}

std::string MultimediaWindow::Entry(int k) const {
    const QTableWidgetItem* item = entryTable->item(k - 1, 1);
    return item ? FromQString(item->text()) : std::string();
}

void MultimediaWindow::SetEntry(int k, const std::string& text) {
    entryTable->item(k - 1, 1)->setText(ToQString(text));
}

void MultimediaWindow::ShowBevels(bool shown) {
    for (QFrame* bevel : bevels_) bevel->setVisible(shown);
}

void MultimediaWindow::PrepareForShow() {
    // An enlargement left from the last showing kept the other thumbnails hidden and this one out
    // of place, so each goes back home before the new entries come in.
    for (int k = 1; k <= view::kPictureEntryCount; ++k) {
        PictureBox* image = Thumbnail(k);
        image->show();
        image->setGeometry(HomeGeometry(k));
        SetEntry(k, {});
    }
    ShowBevels(true);
    // One-character entries come out empty: ReadPictureList reads them so.
    const view::PictureEntries entries = view::ReadPictureList(link_.PictureValue());
    for (int k = 1; k <= view::kPictureEntryCount; ++k) SetEntry(k, entries[static_cast<std::size_t>(k - 1)]);
    for (int k = 1; k <= view::kPictureEntryCount; ++k)
        ShowThumbnail(k, entries[static_cast<std::size_t>(k - 1)]);
}

// Requests a picture from the install folder under the entry's own slot and ticket, so that the
// reply arrives just as the entry's picture would and a later request replaces it. The beep comes
// once per call: a list with three missing files sounds three times when the window is shown.
void MultimediaWindow::ShowPlaceholder(int k, const std::string& fileName) {
    const std::filesystem::path file = FsPath(main_.State.InstallFolder) / FsPath(fileName);
    const view::PictureRequest request{PathToQString(PathString(file)), QByteArray(),
                                       QSize(kLargeSide, kLargeSide)};
    tickets_[static_cast<std::size_t>(k - 1)] = decoder_.Request(kThumbnailSlot + k, request);
    main_.Dialogs.Beep(BeepKind::Warning);
}

// The box is cleared first, so the previous picture does not stand beside a new file name while a
// decode is under way. The kind of the entry then decides: an empty one stays blank, a missing
// file or one that is no picture gets the placeholder, and a picture comes from the cache or from
// a request answered through ConnectDecoder.
void MultimediaWindow::ShowThumbnail(int k, const std::string& entry) {
    PictureBox* image = Thumbnail(k);
    image->Clear();
    const view::PictureEntryFile file =
        view::ClassifyPictureEntry(entry, view::DatabaseFolder(main_.State.DataFilePath));
    switch (file.Kind) {
        case view::PictureEntryKind::Empty:
            decoder_.Cancel(kThumbnailSlot + k);
            return;
        case view::PictureEntryKind::Missing:
        case view::PictureEntryKind::NotAPicture:
            ShowPlaceholder(k, file.Placeholder);
            return;
        case view::PictureEntryKind::Picture:
            break;
    }
    // Decoded large enough for the enlarged view; drawn smaller in the thumbnail.
    const view::PictureRequest request{PathToQString(PathString(file.Path)),
                                       view::PictureFormatName(file.Format), QSize(kLargeSide, kLargeSide)};
    QImage picture;
    if (decoder_.Cached(request, picture)) {
        // tickets_ keeps its old value on this route, so holding back the reply to an earlier
        // request rests on this call.
        decoder_.Cancel(kThumbnailSlot + k);
        image->SetPicture(picture);
        return;
    }
    tickets_[static_cast<std::size_t>(k - 1)] = decoder_.Request(kThumbnailSlot + k, request);
}

// Works from the text in the cell, so an entry just typed or chosen can be opened before it is
// written to the record.
void MultimediaWindow::OpenEntry(int k) {
    const std::string entry = Entry(k);
    if (entry.empty()) return;
    const view::PictureFileLookup lookup =
        view::LookUpPictureFile(entry, view::DatabaseFolder(main_.State.DataFilePath));
    // When the lookup gives no path, the entry itself is passed on, read as Windows-1252 like the
    // stored text.
    const std::string path = PathString(lookup.Path.empty() ? FsPathFromAnsi(entry) : lookup.Path);
    static_cast<void>(OpenExternalFile(path, launcher_, main_.Dialogs, main_.State.LanguageFlag));
}

void MultimediaWindow::ChooseEntry(int k) {
    SessionState& state = main_.State;
    // Cleared before any test, so a refused, cancelled or unstorable choice leaves the shared path
    // empty. It is set again only after the name has passed the check below.
    state.CurrentPicturePath.clear();
    // The same condition keeps WriteBackEntries from writing. Opening and enlarging entries do not
    // test it.
    if (!state.DatabaseOpen || state.ReadOnlyMark == 'P') return;
    FileChoice choice;
    choice.Title = Text(TextId::PictureDialogTitle, state.LanguageFlag);
    choice.Filter = Text(TextId::PictureDialogFilter, state.LanguageFlag);
    choice.InitialFolder = state.InstallFolder;
    const std::optional<std::string> chosen = main_.Dialogs.OpenFileName(choice);
    if (!chosen) return;
    // The entry is stored as Windows-1252 text: a name it cannot hold would
    // come back as another name.
    const std::string entry = PathToAnsi(*chosen);
    if (FsPathFromAnsi(entry) != FsPath(*chosen)) {
        main_.Dialogs.Message(MessageKind::Warning,
                              FillIn(Text(TextId::PictureNameNotStorable, state.LanguageFlag), entry));
        return;
    }
    state.CurrentPicturePath = *chosen;
    SetEntry(k, entry);
    entryTable->setCurrentCell(k - 1, 1);
    ShowThumbnail(k, entry);
}

// Switches between thumbnail and enlarged view, with the width of the box as the only record of
// which one is showing. At width 140 a call enlarges it to 300 by 300; the next call finds 300 and
// puts everything back. An empty entry does not enlarge: it takes the restoring half, which
// changes nothing when all thumbnails are at home.
void MultimediaWindow::ThumbnailDblClick(int k) {
    PictureBox* image = Thumbnail(k);
    if (image->width() == kThumbWidth && !Entry(k).empty()) {
        for (int other = 1; other <= view::kPictureEntryCount; ++other)
            if (other != k) Thumbnail(other)->hide();
        ShowBevels(false);
        image->setGeometry(200, 220, kLargeSide, kLargeSide);
        image->raise();
        return;
    }
    for (int other = 1; other <= view::kPictureEntryCount; ++other) Thumbnail(other)->show();
    ShowBevels(true);
    image->setGeometry(HomeGeometry(k));
}

void MultimediaWindow::WriteBackEntries() {
    const SessionState& state = main_.State;
    if (!state.DatabaseOpen || state.ReadOnlyMark == 'P') {
        hide();
        return;
    }
    // All entries are gathered and checked before anything is written, so one bad entry leaves the
    // record as it was.
    view::PictureEntries entries;
    for (int k = 1; k <= view::kPictureEntryCount; ++k) {
        std::string entry = Entry(k);
        // "|" separates the entries: written as it is, it would shift every one after it.
        if (entry.find('|') != std::string::npos) {
            main_.Dialogs.Message(
                MessageKind::Warning,
                FillIn(Text(TextId::PictureEntryHasBar, state.LanguageFlag), std::to_string(k)));
            // Leads the user to the offending row; the window stays open with the other edits
            // intact.
            entryTable->setCurrentCell(k - 1, 1);
            return;
        }
        entries[static_cast<std::size_t>(k - 1)] = std::move(entry);
    }
    // When the record does not take the value, the window stays open and the cells keep what was
    // typed.
    if (link_.WriteBack(view::WritePictureList(entries))) hide();
}

void MultimediaWindow::CloseWithoutWriting() {
    hide();
}

void MultimediaWindow::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(this, ControlTexts("TForm12"), languageFlag);
}

void MultimediaWindow::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Filling the cells again then would throw away edits not yet written back.
    if (!event->spontaneous()) PrepareForShow();
    QWidget::showEvent(event);
}

// Asks whether or not a cell was changed. OK lets the window close without writing, and any other
// answer keeps it open with its edits.
void MultimediaWindow::closeEvent(QCloseEvent* event) {
    const DialogAnswer answer = main_.Dialogs.Message(
        MessageKind::Confirmation, Text(TextId::PicturesNotSaved, main_.State.LanguageFlag),
        MessageButtons::OkCancel);
    if (answer == DialogAnswer::Ok)
        event->accept();
    else
        event->ignore();
}

}  // namespace morvane
