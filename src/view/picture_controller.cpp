/*
 * Keeps the main window's picture box, the attachment counter and the two picture windows in step
 * with the text of the picture editor. A change of that text is split into entries, the first
 * entry is resolved to a file, and the decoder supplies the picture from its cache or later by
 * signal. WriteBack takes an edited list from the ten-pictures window and puts it into the same
 * editor, so it follows the same path. DatabaseOpened must come after the session state says the
 * database is open, because until then a text change just empties the box.
 */
#include "view/picture_controller.h"

#include <QLabel>
#include <QToolButton>

#include "base/file_path.h"
#include "base/texts.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/db_edit.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/qt_text.h"
#include "view/large_picture_window.h"
#include "view/multimedia_window.h"
#include "view/picture_decoder_qt.h"
#include "view/picture_file.h"
#include "view/picture_list.h"
#include "view/record_view_controller.h"

namespace morvane::view {
namespace {

// Counted from 0, so 22 is F23. A data file may have fewer fields, hence the comparisons with
// FieldCount() before it is used.
constexpr int kPictureField = 22;

}  // namespace

// The decoder is made first because both windows keep using it by reference. It is also declared
// before them in the class, so it is destroyed after them.
PictureController::PictureController(const PictureControls& controls, const MainWindowContext& context,
                                     RecordViewController& recordView, FileLauncher& launcher)
    : QObject(&context.Window),
      controls_(controls),
      context_(context),
      recordView_(recordView),
      decoder_(std::make_unique<PictureDecoder>()) {
    largeView_ = std::make_unique<LargePictureWindow>(
        [&state = context_.State] { return state.CurrentPicturePath; }, *decoder_);
    tenPictures_ = std::make_unique<MultimediaWindow>(
        context_,
        TenPicturesLink{[this] { return PictureValue(); },
                        [this](const std::string& v) { return WriteBack(v); }},
        *decoder_, launcher);

    // textChanged also fires when the program sets the text, so moving to a record with another
    // picture value arrives here just as typing does.
    connect(controls_.pictureValueEditor, &QLineEdit::textChanged, this,
            &PictureController::PictureValueChanged);
    connect(controls_.pictureBox, &PictureBox::doubleClicked, this, &PictureController::ShowLargePicture);
    connect(controls_.openPicturesButton, &QToolButton::clicked, this, &PictureController::ShowTenPictures);
    connect(decoder_.get(), &PictureDecoder::decoded, this,
            [this](int slot, int ticket, const QImage& picture) {
                // The windows are given the same decoder, so the slot is checked as well as the
                // ticket. Cancel leaves ticket_ alone, because the decoder itself holds back
                // answers of a cancelled slot.
                if (slot == kPictureSlot && ticket == ticket_) controls_.pictureBox->SetPicture(picture);
            });
    recordView_.SetPictureCounterRefresh([this] { UpdatePictureCounter(); });
}

// Defined here because the header only declares the types held by the unique_ptrs, and deleting
// them needs the full definitions.
PictureController::~PictureController() = default;

std::string PictureController::PictureValue() const {
    return FromQString(controls_.pictureValueEditor->text());
}

void PictureController::PictureValueChanged() {
    SessionState& state = context_.State;
    // While a database is being opened its records come and go: the picture
    // is shown once it is open.
    if (!state.DatabaseOpen) {
        state.CurrentPicturePath.clear();
        decoder_->Cancel(kPictureSlot);
        controls_.pictureBox->Clear();
        return;
    }
    const std::string entry = FirstPictureEntry(PictureValue());
    const PictureEntryFile file = ClassifyPictureEntry(entry, DatabaseFolder(state.DataFilePath));
    // Emptied before the kind is known, so that the large view is given a path only for a real
    // picture and not for a placeholder.
    state.CurrentPicturePath.clear();
    PictureRequest request;
    // The decoder works in device pixels: a box of 200x150 on a screen scaled by 1.5 asks for
    // 300x225.
    request.Box = controls_.pictureBox->contentsRect().size() * controls_.pictureBox->devicePixelRatioF();
    switch (file.Kind) {
        case PictureEntryKind::Empty:
            decoder_->Cancel(kPictureSlot);
            controls_.pictureBox->Clear();
            return;
        case PictureEntryKind::Missing:
        case PictureEntryKind::NotAPicture:
            request.File = PathToQString(PathString(FsPath(state.InstallFolder) / file.Placeholder));
            context_.Dialogs.Beep(BeepKind::Warning);
            break;
        case PictureEntryKind::Picture:
            state.CurrentPicturePath = PathString(file.Path);
            request.File = PathToQString(state.CurrentPicturePath);
            request.Format = PictureFormatName(file.Format);
            break;
    }
    QImage picture;
    if (decoder_->Cached(request, picture)) {
        // An older request may still be decoding; without this its answer would replace the cached
        // picture just shown.
        decoder_->Cancel(kPictureSlot);
        controls_.pictureBox->SetPicture(picture);
        return;
    }
    // The picture shown stays until the next one is decoded: no flicker while
    // the user runs through the records.
    ticket_ = decoder_->Request(kPictureSlot, request);
}

// Counts from the data set's current record, not from the editor. With no records, or without the
// field, the count is 0.
void PictureController::UpdatePictureCounter() {
    const dataset::Dataset& data = context_.Data;
    int count = 0;
    if (data.Active() && data.RecordCount() > 0 && kPictureField < data.FieldCount())
        count = CountPictureEntries(data.FieldText(kPictureField));
    controls_.pictureCountLabel->setText(QString::number(count));
    controls_.pictureCountLabel->show();
}

void PictureController::ShowLargePicture() {
    // show() does nothing on a window already visible; hiding it first makes Qt send a new show
    // event each time.
    largeView_->hide();
    largeView_->show();
    largeView_->raise();
}

void PictureController::ShowTenPictures() {
    if (tenPictures_->isVisible()) {
        tenPictures_->hide();
        return;
    }
    tenPictures_->show();
    tenPictures_->raise();
}

bool PictureController::WriteBack(const std::string& value) {
    dataset::Dataset& data = context_.Data;
    const int width = kPictureField < data.FieldCount() ? data.Field(kPictureField).width : 0;
    // The limit is in bytes, as stored: with a width of 100, a list of 101 bytes is refused and
    // the editor keeps its old text. A missing field gives width 0, which turns the check off.
    if (width > 0 && value.size() > static_cast<std::size_t>(width)) {
        context_.Dialogs.Message(
            MessageKind::Warning,
            TextWith(TextId::PictureListTooLong, context_.State.LanguageFlag, std::to_string(width)));
        return false;
    }
    controls_.pictureValueEditor->setText(ToQString(value));
    // Qt does not report setText as editing by the user, so the link has to be told.
    controls_.pictureValueEditor->Link().Typed();
    recordView_.MarkModified();
    // The picture beside the counter has just changed: a stale count would
    // contradict it until the next move.
    UpdatePictureCounter();
    return true;
}

void PictureController::DatabaseOpened() {
    controls_.openPicturesButton->show();
    // Called directly, since the text set during opening has already sent its signal and may not
    // change again.
    PictureValueChanged();
}

void PictureController::DatabaseClosed() {
    controls_.openPicturesButton->hide();
    controls_.pictureCountLabel->hide();
    // Makes an answer still on its way stale, so that it cannot fill the box after the close.
    decoder_->Cancel(kPictureSlot);
    controls_.pictureBox->Clear();
    largeView_->hide();
    tenPictures_->hide();
}

void PictureController::ApplyLanguage(char languageFlag) {
    ApplyControlTexts(largeView_.get(), ControlTexts("TForm4"), languageFlag);
    tenPictures_->ApplyLanguage(languageFlag);
}

}  // namespace morvane::view
