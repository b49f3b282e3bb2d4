/*
 * Drives a choice and a conversion from one window, leaving the work to the functions of the same
 * names in conversion.h. Choosing a file fills records and source_, and the outcome decides
 * whether the window shows the database or is cleared. The conversion runs in the window's own
 * thread: WindowProgress moves the bar and lets events through at every Advance, which is how the
 * abandon button, Escape or a close request reaches its stop flag. Because events arrive during
 * that work, converting_ keeps a second command from starting.
 */
#include "converter/converter_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/database_lock.h"
#include "base/dialog_service.h"
#include "base/file_path.h"
#include "base/texts.h"
#include "platform/ui/apply_texts.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/icons.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/widget_names.h"

namespace morvane::converter {
namespace {

constexpr const char* kWindow = "Morvane_convertfp.TForm1";
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

// The hourglass while a command works, put away while one of its boxes waits
// for the user.
class BusyInteraction final : public Interaction {
public:
    // Qt keeps override cursors on a stack, so each one set needs its own restore; the destructor
    // gives this one back on every way out of the scope.
    explicit BusyInteraction(Interaction& boxes) : boxes_(boxes) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyInteraction() override { QApplication::restoreOverrideCursor(); }
    BusyInteraction(const BusyInteraction&) = delete;
    BusyInteraction& operator=(const BusyInteraction&) = delete;

    // The hourglass is taken off before the box opens and put back before the answer is returned,
    // so the destructor still finds one cursor to restore.
    DialogAnswer Message(MessageKind kind, const std::string& text, MessageButtons buttons) override {
        QApplication::restoreOverrideCursor();
        const DialogAnswer answer = boxes_.Message(kind, text, buttons);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return answer;
    }
    void Beep(BeepKind kind) override { boxes_.Beep(kind); }
    void ProcessEvents() override { boxes_.ProcessEvents(); }

private:
    Interaction& boxes_;
};

}  // namespace

// The bar under the grid while the data file is written.
class ConverterWindow::WindowProgress final : public Progress {
public:
    // Only the reference is kept: the window is still being constructed at this point and its
    // widgets do not exist yet.
    explicit WindowProgress(ConverterWindow& form) : form_(form) {}

    // Clears a stop left from an earlier conversion, which would otherwise end the new one at its
    // first Advance.
    void Begin(const std::string&) override {
        stop_ = false;
        form_.progressBar->setValue(0);
        form_.progressBar->show();
        form_.abandonButton->show();
    }
    // The events are handled before stop_ is read, so a click on the abandon button during this
    // step already counts in the answer. True asks the conversion to stop.
    bool Advance(int percent) override {
        form_.progressBar->setValue(percent);
        form_.dialogs_.ProcessEvents();
        return stop_;
    }
    void End() override {
        form_.progressBar->hide();
        form_.abandonButton->hide();
    }
    void Stop() { stop_ = true; }

private:
    ConverterWindow& form_;
    bool stop_ = false;
};

ConverterWindow::ConverterWindow(DialogService& dialogs, std::filesystem::path installFolder, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      installFolder_(std::move(installFolder)),
      progress_(std::make_unique<WindowProgress>(*this)) {
    setObjectName(QStringLiteral("Form1"));
    auto* body = Named(new QWidget(this), "Body");
    SetRole(body, QPalette::Window, kMoneyGreen);
    body->setAutoFillBackground(true);
    setCentralWidget(body);

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    BuildFileChoice(body, column);
    BuildPathLabel(body, column);
    BuildRecordGrid(body, column);
    BuildConvertRow(body, column);

    // Comes after the builders, as the widgets must exist before they can get their texts.
    ApplyControlTexts(this, ControlTexts(kWindow), 'E');
    // The bar and its button appear from Begin to End, the wait label for the whole conversion.
    progressBar->hide();
    abandonButton->hide();
    waitLabel->hide();

    ConnectButtons();
    resize(900, 560);
    PrepareForShow();
}

// The database file and its password.
void ConverterWindow::BuildFileChoice(QWidget* body, QVBoxLayout* column) {
    auto* choice = new QGridLayout;
    choice->setHorizontalSpacing(8);
    fileLabel = Named(new QLabel(body), "Label1");
    fileBox = Named(new QLineEdit(body), "Edit1");
    fileBox->setReadOnly(true);
    chooseButton = Named(new QPushButton(body), "BitBtn1");
    chooseButton->setIcon(MakeIcon(IconKind::Open));
    chooseButton->setIconSize(QSize(24, 24));
    chooseButton->setFixedSize(40, 32);
    // The box is read-only, so the label's shortcut key leads to the button that fills it.
    fileLabel->setBuddy(chooseButton);
    passwordLabel = Named(new QLabel(body), "Label2");
    passwordBox = Named(new QLineEdit(body), "Edit14");
    // Qt cuts longer input, typed or pasted, to six characters, so ChooseFile reads no longer key
    // from here.
    passwordBox->setMaxLength(6);
    passwordBox->setEchoMode(QLineEdit::Password);
    passwordBox->setFixedWidth(90);
    passwordLabel->setBuddy(passwordBox);
    choice->addWidget(fileLabel, 0, 0);
    choice->addWidget(fileBox, 0, 1);
    choice->addWidget(chooseButton, 0, 2);
    choice->addWidget(passwordLabel, 1, 0);
    choice->addWidget(passwordBox, 1, 1, Qt::AlignLeft);
    choice->setColumnStretch(1, 1);
    column->addLayout(choice);
}

void ConverterWindow::BuildPathLabel(QWidget* body, QVBoxLayout* column) {
    pathLabel = Named(new QLabel(body), "Label5");
    SetRole(pathLabel, QPalette::WindowText, Qt::blue);
    QFont pathFont = pathLabel->font();
    pathFont.setBold(true);
    pathFont.setItalic(true);
    pathLabel->setFont(pathFont);
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(pathLabel);
}

void ConverterWindow::BuildRecordGrid(QWidget* body, QVBoxLayout* column) {
    // Tied to the records member, the same dataset that ChooseFile has filled; this window hands
    // no rows to the grid itself.
    dataSource = new DataSource(records, dialogs_, this);
    dataSource->setObjectName(QStringLiteral("DataSource1"));
    grid = Named(new DbGrid(*dataSource, body), "DBGrid1");
    // Only the old fields F01..F17.
    for (int c = kSixteenFieldCount; c < DbGridModel::kDefaultColumnCount; ++c)
        grid->SetColumnVisible(c, false);
    grid->setMinimumHeight(300);
    column->addWidget(grid, 1);
}

// Under the grid: the protection notice, the record count, the progress of
// a conversion and the button that starts one.
void ConverterWindow::BuildConvertRow(QWidget* body, QVBoxLayout* column) {
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    protectedLabel = Named(new QLabel(body), "Label14");
    SetRole(protectedLabel, QPalette::WindowText, Qt::red);
    QFont bold = protectedLabel->font();
    bold.setBold(true);
    protectedLabel->setFont(bold);
    recordCountLabel = Named(new QLabel(body), "Label3");
    recordCountBox = Named(new QLineEdit(body), "Edit2");
    recordCountBox->setReadOnly(true);
    recordCountBox->setFocusPolicy(Qt::NoFocus);
    recordCountBox->setFixedWidth(90);
    recordCountBox->setAlignment(Qt::AlignRight);
    SetRole(recordCountBox, QPalette::Base, Qt::black);
    SetRole(recordCountBox, QPalette::Text, Qt::white);
    recordCountLabel->setBuddy(recordCountBox);
    waitLabel = Named(new QLabel(body), "Label4");
    SetRole(waitLabel, QPalette::WindowText, Qt::red);
    QFont wait = waitLabel->font();
    wait.setBold(true);
    wait.setUnderline(true);
    waitLabel->setFont(wait);
    progressBar = Named(new QProgressBar(body), "ProgressBar1");
    progressBar->setRange(0, 100);
    progressBar->setFixedWidth(180);
    abandonButton = Named(new QPushButton(body), "AbandonButton");
    abandonButton->setIcon(MakeIcon(IconKind::Abandon));
    convertButton = Named(new QPushButton(body), "BitBtn2");
    convertButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    convertButton->setMinimumSize(170, 34);
    bottom->addWidget(protectedLabel);
    bottom->addSpacing(12);
    bottom->addWidget(recordCountLabel);
    bottom->addWidget(recordCountBox);
    bottom->addStretch(1);
    bottom->addWidget(waitLabel);
    bottom->addWidget(progressBar);
    bottom->addWidget(abandonButton);
    bottom->addWidget(convertButton);
    column->addLayout(bottom);
}

void ConverterWindow::ConnectButtons() {
    connect(chooseButton, &QPushButton::clicked, this, &ConverterWindow::ChooseSourceDatabase);
    connect(convertButton, &QPushButton::clicked, this, &ConverterWindow::ConvertDatabase);
    connect(abandonButton, &QPushButton::clicked, this, [this] { progress_->Stop(); });
}

// Defined here because WindowProgress is incomplete in the header, and unique_ptr needs the whole
// type to delete it.
ConverterWindow::~ConverterWindow() = default;

void ConverterWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt also sends show events when a minimised window comes back; preparing again then would
    // disable the convert button of an accepted database.
    if (shown_) return;
    shown_ = true;
    PrepareForShow();
}

// The state with no database accepted: no protection notice and nothing to convert. Both the
// constructor and the first show set it.
void ConverterWindow::PrepareForShow() {
    protectedLabel->hide();
    convertButton->setEnabled(false);
}

void ConverterWindow::closeEvent(QCloseEvent* event) {
    // The conversion stops first; the window closes once it has.
    if (converting_) {
        progress_->Stop();
        event->ignore();
        return;
    }
    // Wipes the deciphered records now rather than when the window object is destroyed.
    source_.Release();
    event->accept();
}

// Escape is used up here during a conversion; at other times it goes on to QMainWindow like the
// other keys.
void ConverterWindow::keyPressEvent(QKeyEvent* event) {
    if (converting_ && event->key() == Qt::Key_Escape) {
        progress_->Stop();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void ConverterWindow::ChooseSourceDatabase() {
    // The button is disabled during a conversion, but this public method can also be called
    // directly.
    if (converting_) return;
    FileChoice choice;
    choice.Title = Text(TextId::ConvertDialogTitle, 'E');
    choice.Filter = kChooseFilter;
    choice.InitialFolder = lastFolder_;
    const std::optional<std::string> chosen = dialogs_.OpenFileName(choice);
    // A cancelled chooser leaves the earlier choice, its records and the convert button as they
    // are.
    if (!chosen || chosen->empty()) return;
    ChooseFile(*chosen);
}

void ConverterWindow::ChooseFile(const std::string& path) {
    const std::filesystem::path file = FsPath(path);
    std::error_code ec;
    // A file that is gone is passed over before anything has changed, so the earlier choice stays
    // usable.
    if (!std::filesystem::exists(file, ec)) return;
    // Remembered before the check, so the next chooser starts from this folder even when the file
    // is refused.
    lastFolder_ = PathString(file.parent_path());

    // Takes back what an earlier accepted choice had shown, so a refusal leaves nothing to
    // convert.
    protectedLabel->hide();
    convertButton->setEnabled(false);
    fileBox->setText(PathToQString(path));
    ChooseOutcome outcome;
    {
        BusyInteraction busy(dialogs_);
        outcome = converter::ChooseSourceDatabase(file, FromQString(passwordBox->text()), installFolder_,
                                                  records, busy, source_);
    }
    if (outcome == ChooseOutcome::kAccepted)
        ShowAccepted();
    else
        ShowNothingChosen();
}

void ConverterWindow::ShowAccepted() {
    pathLabel->setText(PathToQString(PathString(source_.Chosen())));
    DbGridModel& model = grid->Model();
    for (int k = 0; k < kSixteenFieldCount; ++k) {
        model.SetColumnTitle(k, source_.Labels()[static_cast<std::size_t>(k)]);
        // Column k shows field k + 1, so k = 0 is F01, which gets a width of 128 against 64 for
        // the others.
        grid->SetColumnWidth(k, k == 0 ? kFirstColumnWidth : kColumnWidth);
    }
    protectedLabel->setVisible(source_.ReadOnly());
    recordCountBox->setText(QString::number(records.RecordCount()));
    // Marks F01 and F02, the two fields the records are ordered by.
    for (int c : {0, 1}) model.SetColumnColors(c, kAqua, Qt::black);
    convertButton->setEnabled(true);
}

// Empties the path, the count and the 17 titles after a refusal; the records were already closed
// by the choice itself.
void ConverterWindow::ShowNothingChosen() {
    pathLabel->clear();
    recordCountBox->clear();
    DbGridModel& model = grid->Model();
    for (int k = 0; k < kSixteenFieldCount; ++k) model.SetColumnTitle(k, {});
}

void ConverterWindow::ConvertDatabase() {
    if (converting_ || !source_.Accepted()) return;
    // A local, so it lasts through the whole conversion, including its message boxes, and goes on
    // return.
    DatabaseLock lock;
    if (lock.Acquire(source_.Chosen()) == LockStatus::kHeldElsewhere) {
        dialogs_.Message(MessageKind::Error,
                         FillInPath(Text(TextId::DatabaseInUse, 'E'), PathString(source_.Chosen())),
                         MessageButtons::Ok);
        return;
    }
    // Set before ProcessEvents below, which may deliver a click, Escape or a close request that
    // must already find a conversion running.
    converting_ = true;
    chooseButton->setEnabled(false);
    convertButton->setEnabled(false);
    waitLabel->show();
    // The conversion is about to keep this thread busy, so the wait label is painted now rather
    // than at the next idle moment.
    repaint();
    dialogs_.ProcessEvents();
    ConvertResult result;
    {
        BusyInteraction busy(dialogs_);
        result = converter::ConvertDatabase(source_, installFolder_, busy, *progress_);
    }
    waitLabel->hide();
    // Cleared only once the conversion has returned, so the commands stay locked through its last
    // message box.
    converting_ = false;
    chooseButton->setEnabled(true);
    // A converted database is no longer one to convert.
    convertButton->setEnabled(result.outcome != ConvertOutcome::kConverted && source_.Accepted());
}

}  // namespace morvane::converter
