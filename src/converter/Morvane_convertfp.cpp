/*
 * The converter's window: the user picks a database, sees its records in a grid, and starts the
 * conversion. ChooseFile fills source_ and ClientDataSet1, and BitBtn2Click later converts what
 * source_ holds. The conversion runs inside the click handler, and events are let through while it
 * works, so handlers can be entered in the middle of it; converting_ is what they test. Stopping
 * is a request: the button, Escape and closing set a flag in WindowProgress, which the conversion
 * gets back from Advance.
 */
#include "converter/Morvane_convertfp.h"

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
    // Qt keeps override cursors on a stack, so each one set here needs exactly one restore. That
    // is also why the class cannot be copied: a second destructor would take off a cursor it never
    // set.
    explicit BusyInteraction(Interaction& boxes) : boxes_(boxes) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyInteraction() override { QApplication::restoreOverrideCursor(); }
    BusyInteraction(const BusyInteraction&) = delete;
    BusyInteraction& operator=(const BusyInteraction&) = delete;

    DialogAnswer Message(MessageKind kind, const std::string& text, MessageButtons buttons) override {
        // The box is shown with the normal pointer, and the hourglass returns once it is answered.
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
class TForm1::WindowProgress final : public Progress {
public:
    // Only the reference is kept, so this can be made in the form's initializer list, before the
    // widgets exist.
    explicit WindowProgress(TForm1& form) : form_(form) {}

    void Begin(const std::string&) override {
        // Clears a stop left over from an earlier run, which would otherwise end this one at its
        // first step.
        stop_ = false;
        form_.ProgressBar1->setValue(0);
        form_.ProgressBar1->show();
        form_.AbandonButton->show();
    }
    bool Advance(int percent) override {
        form_.ProgressBar1->setValue(percent);
        // Delivers waiting clicks and keys before stop_ is read, so a click on AbandonButton is
        // reported by this same call. Without it the window would not react during the conversion.
        form_.dialogs_.ProcessEvents();
        return stop_;
    }
    void End() override {
        form_.ProgressBar1->hide();
        form_.AbandonButton->hide();
    }
    // Only raises the flag; the work ends when the converter acts on the result of Advance.
    void Stop() { stop_ = true; }

private:
    TForm1& form_;
    bool stop_ = false;
};

TForm1::TForm1(DialogService& dialogs, std::filesystem::path installFolder, QWidget* parent)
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

    auto* choice = new QGridLayout;
    choice->setHorizontalSpacing(8);
    Label1 = Named(new QLabel(body), "Label1");
    Edit1 = Named(new QLineEdit(body), "Edit1");
    Edit1->setReadOnly(true);
    BitBtn1 = Named(new QPushButton(body), "BitBtn1");
    BitBtn1->setIcon(MakeIcon(IconKind::Open));
    BitBtn1->setIconSize(QSize(24, 24));
    BitBtn1->setFixedSize(40, 32);
    Label1->setBuddy(BitBtn1);
    Label2 = Named(new QLabel(body), "Label2");
    Edit14 = Named(new QLineEdit(body), "Edit14");
    // Limits what can be typed to six characters.
    Edit14->setMaxLength(6);
    Edit14->setEchoMode(QLineEdit::Password);
    Edit14->setFixedWidth(90);
    Label2->setBuddy(Edit14);
    choice->addWidget(Label1, 0, 0);
    choice->addWidget(Edit1, 0, 1);
    choice->addWidget(BitBtn1, 0, 2);
    choice->addWidget(Label2, 1, 0);
    choice->addWidget(Edit14, 1, 1, Qt::AlignLeft);
    choice->setColumnStretch(1, 1);
    column->addLayout(choice);

    Label5 = Named(new QLabel(body), "Label5");
    SetRole(Label5, QPalette::WindowText, Qt::blue);
    QFont pathFont = Label5->font();
    pathFont.setBold(true);
    pathFont.setItalic(true);
    Label5->setFont(pathFont);
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(Label5);

    // The grid reads ClientDataSet1 through this source, so it must exist before DBGrid1 is built.
    DataSource1 = new DataSource(ClientDataSet1, dialogs_, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DBGrid1 = Named(new DbGrid(*DataSource1, body), "DBGrid1");
    // Only the old fields F01..F17.
    for (int c = kSixteenFieldCount; c < DbGridModel::kDefaultColumnCount; ++c)
        DBGrid1->SetColumnVisible(c, false);
    DBGrid1->setMinimumHeight(300);
    column->addWidget(DBGrid1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    Label14 = Named(new QLabel(body), "Label14");
    SetRole(Label14, QPalette::WindowText, Qt::red);
    QFont bold = Label14->font();
    bold.setBold(true);
    Label14->setFont(bold);
    Label3 = Named(new QLabel(body), "Label3");
    Edit2 = Named(new QLineEdit(body), "Edit2");
    Edit2->setReadOnly(true);
    // Edit2 only displays the record count, so the Tab key passes it by.
    Edit2->setFocusPolicy(Qt::NoFocus);
    Edit2->setFixedWidth(90);
    Edit2->setAlignment(Qt::AlignRight);
    SetRole(Edit2, QPalette::Base, Qt::black);
    SetRole(Edit2, QPalette::Text, Qt::white);
    Label3->setBuddy(Edit2);
    Label4 = Named(new QLabel(body), "Label4");
    SetRole(Label4, QPalette::WindowText, Qt::red);
    QFont wait = Label4->font();
    wait.setBold(true);
    wait.setUnderline(true);
    Label4->setFont(wait);
    ProgressBar1 = Named(new QProgressBar(body), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setFixedWidth(180);
    AbandonButton = Named(new QPushButton(body), "AbandonButton");
    AbandonButton->setIcon(MakeIcon(IconKind::Abandon));
    BitBtn2 = Named(new QPushButton(body), "BitBtn2");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn2->setMinimumSize(170, 34);
    bottom->addWidget(Label14);
    bottom->addSpacing(12);
    bottom->addWidget(Label3);
    bottom->addWidget(Edit2);
    bottom->addStretch(1);
    bottom->addWidget(Label4);
    bottom->addWidget(ProgressBar1);
    bottom->addWidget(AbandonButton);
    bottom->addWidget(BitBtn2);
    column->addLayout(bottom);

    // The text rows refer to controls by object name, so this waits until the widgets are built
    // and named. This window uses the English texts.
    ApplyControlTexts(this, ControlTexts(kWindow), 'E');
    // The bar and its button stay hidden until WindowProgress::Begin shows them; Label4 waits for
    // BitBtn2Click.
    ProgressBar1->hide();
    AbandonButton->hide();
    Label4->hide();

    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(AbandonButton, &QPushButton::clicked, this, [this] { progress_->Stop(); });
    resize(900, 560);
    FormShow();
}

// Defined here because the unique_ptr to WindowProgress needs the complete class to delete it, and
// that class is defined in this file.
TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again. Resetting only on the first keeps
    // a later one from disabling BitBtn2 for a database already chosen.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TForm1::FormShow() {
    Label14->hide();
    BitBtn2->setEnabled(false);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The conversion stops first; the window closes once it has.
    if (converting_) {
        progress_->Stop();
        event->ignore();
        return;
    }
    // No conversion is using source_ at this point, so it can be released before the window goes.
    source_.Release();
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed only during a conversion; otherwise it goes on to the base class like
    // other keys.
    if (converting_ && event->key() == Qt::Key_Escape) {
        progress_->Stop();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::BitBtn1Click() {
    if (converting_) return;
    FileChoice choice;
    choice.Title = Text(TextId::ConvertDialogTitle, 'E');
    choice.Filter = kChooseFilter;
    choice.InitialFolder = lastFolder_;
    const std::optional<std::string> chosen = dialogs_.OpenFileName(choice);
    // A cancelled dialog leaves the earlier choice and its display as they were.
    if (!chosen || chosen->empty()) return;
    ChooseFile(*chosen);
}

// Opens the file and shows the result. A path that does not exist, or cannot be checked, returns
// before anything changes, so the previous choice stays in place.
void TForm1::ChooseFile(const std::string& path) {
    const std::filesystem::path file = FsPath(path);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    lastFolder_ = PathString(file.parent_path());

    Label14->hide();
    // Disabled before the attempt, so a refused file leaves it off; only ShowAccepted turns it on
    // again.
    BitBtn2->setEnabled(false);
    Edit1->setText(PathToQString(path));
    ChooseOutcome outcome;
    {
        // The inner block ends the hourglass as soon as the source has been read, before the
        // window is updated. Boxes raised meanwhile go through busy, which lifts the hourglass for
        // them.
        BusyInteraction busy(dialogs_);
        // The text of Edit14 is taken at this moment, so it has to be typed before the file is
        // chosen.
        outcome = ChooseSourceDatabase(file, FromQString(Edit14->text()), installFolder_, ClientDataSet1,
                                       busy, source_);
    }
    if (outcome == ChooseOutcome::kAccepted)
        ShowAccepted();
    else
        ShowNothingChosen();
}

// Expects source_ and ClientDataSet1 to be filled by a successful ChooseSourceDatabase, with a
// label for each of the kSixteenFieldCount columns.
void TForm1::ShowAccepted() {
    Label5->setText(PathToQString(PathString(source_.Chosen())));
    DbGridModel& model = DBGrid1->Model();
    for (int k = 0; k < kSixteenFieldCount; ++k) {
        model.SetColumnTitle(k, source_.Labels()[static_cast<std::size_t>(k)]);
        DBGrid1->SetColumnWidth(k, k == 0 ? kFirstColumnWidth : kColumnWidth);
    }
    // Label14 marks a read-only source; the conversion remains available for it.
    Label14->setVisible(source_.ReadOnly());
    Edit2->setText(QString::number(ClientDataSet1.RecordCount()));
    for (int c : {0, 1}) model.SetColumnColors(c, kAqua, Qt::black);
    BitBtn2->setEnabled(true);
}

// Clears the path, the count and the column titles of an earlier choice. Edit1 keeps the path that
// was tried, and BitBtn2 is already disabled by ChooseFile.
void TForm1::ShowNothingChosen() {
    Label5->clear();
    Edit2->clear();
    DbGridModel& model = DBGrid1->Model();
    for (int k = 0; k < kSixteenFieldCount; ++k) model.SetColumnTitle(k, {});
}

void TForm1::BitBtn2Click() {
    if (converting_ || !source_.Accepted()) return;
    // Declared at method level so that it lives until the conversion and the final updates are
    // done.
    DatabaseLock lock;
    if (lock.Acquire(source_.Chosen()) == LockStatus::kHeldElsewhere) {
        dialogs_.Message(MessageKind::Error,
                         FillInPath(Text(TextId::DatabaseInUse, 'E'), PathString(source_.Chosen())),
                         MessageButtons::Ok);
        return;
    }
    // Set before ProcessEvents below, which may already deliver a close, a key or another click;
    // those handlers must find the conversion marked as running.
    converting_ = true;
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    Label4->show();
    // Paints Label4 at once, since the work that follows holds up the normal return to the event
    // loop.
    repaint();
    dialogs_.ProcessEvents();
    ConvertResult result;
    {
        BusyInteraction busy(dialogs_);
        // Returns only when the conversion has finished, failed or been stopped. progress_ carries
        // the stop requests in, and busy shows the boxes.
        result = ConvertDatabase(source_, installFolder_, busy, *progress_);
    }
    Label4->hide();
    // From here closing the window is accepted again and a new file can be chosen. After an
    // outcome other than kConverted, BitBtn2 comes back if the source is still accepted, so the
    // user can try again.
    converting_ = false;
    BitBtn1->setEnabled(true);
    // A converted database is no longer one to convert.
    BitBtn2->setEnabled(result.outcome != ConvertOutcome::kConverted && source_.Accepted());
}

}  // namespace morvane::converter
