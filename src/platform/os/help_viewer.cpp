/*
 * Shows an HTML guide in a text browser, with a list of its sections, history buttons and a search
 * that wraps round. Opening a guide loads it into the browser and then rebuilds the section list
 * from the loaded document, so the list depends on the load coming first. Choosing a section moves
 * the browser by anchor through its history, or by text position when the heading has no anchor.
 * The buttons, the search box and the keyboard shortcuts lead to the same browser moves and the
 * same search.
 */
#include "platform/os/help_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace morvane {

// Qt::Window makes this a window of its own even when it has a parent. The widgets, shortcuts and
// layouts made here end up owned by this widget through Qt's parent tree, so nothing needs
// deleting.
HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpViewer"));
    resize(980, 720);

    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("HelpBack"));
    back_->setArrowType(Qt::LeftArrow);
    // Both history buttons start disabled, since nothing has been visited; the browser's
    // availability signals connected below switch them afterwards.
    back_->setEnabled(false);
    forward_ = new QToolButton(this);
    forward_->setObjectName(QStringLiteral("HelpForward"));
    forward_->setArrowType(Qt::RightArrow);
    forward_->setEnabled(false);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("HelpSearch"));
    search_->setClearButtonEnabled(true);
    find_ = new QToolButton(this);
    find_->setObjectName(QStringLiteral("HelpFind"));
    find_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addStretch(1);
    bar->addWidget(search_, 0);
    bar->addWidget(find_);
    search_->setMinimumWidth(260);
    column->addLayout(bar);

    auto* split = new QSplitter(this);
    contents_ = new QListWidget(split);
    contents_->setObjectName(QStringLiteral("HelpContents"));
    // Long headings wrap within the pane, which is why it can do without a horizontal scroll bar.
    contents_->setWordWrap(true);
    contents_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser_ = new QTextBrowser(split);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Web links go to the desktop's browser; links within the guide still open here.
    browser_->setOpenExternalLinks(true);
    split->addWidget(contents_);
    split->addWidget(browser_);
    // Only the browser pane, index 1, has a stretch factor, so it takes the extra width when the
    // window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({280, 700});
    column->addWidget(split, 1);

    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    // Activation brings in the keyboard's Enter key; the click signal makes a single click enough,
    // whatever the platform counts as activation.
    connect(contents_, &QListWidget::itemActivated, this, &HelpViewer::FollowContents);
    connect(contents_, &QListWidget::itemClicked, this, &HelpViewer::FollowContents);
    // The box is read at the moment of the search, so the button, Enter and the find-next key all
    // use its current text.
    auto findNext = [this] { FindNext(search_->text()); };
    connect(find_, &QToolButton::clicked, this, findNext);
    connect(search_, &QLineEdit::returnPressed, this, findNext);

    auto* backKey = new QShortcut(QKeySequence::Back, this);
    connect(backKey, &QShortcut::activated, browser_, &QTextBrowser::backward);
    auto* forwardKey = new QShortcut(QKeySequence::Forward, this);
    connect(forwardKey, &QShortcut::activated, browser_, &QTextBrowser::forward);
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        search_->setFocus();
        // Selecting the old text lets the next typing replace it.
        search_->selectAll();
    });
    auto* nextKey = new QShortcut(QKeySequence::FindNext, this);
    connect(nextKey, &QShortcut::activated, this, findNext);
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    // English texts until the owner sets others. This must follow the creation of the controls, as
    // SetTexts writes to them.
    SetTexts(QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("Find"),
             QStringLiteral("Contents"));
}

void HelpViewer::SetTexts(const QString& back, const QString& forward, const QString& find,
                          const QString& contents) {
    back_->setToolTip(back);
    forward_->setToolTip(forward);
    find_->setText(find);
    search_->setPlaceholderText(find);
    contents_->setToolTip(contents);
}

bool HelpViewer::OpenAtContents(const QString& file) {
    QFile probe(file);
    // The file is tried before anything changes, so that a failure leaves the page, history, title
    // and contents untouched. isFile turns away folders.
    if (!QFileInfo(file).isFile() || !probe.open(QIODevice::ReadOnly)) return false;
    probe.close();
    file_ = QFileInfo(file).absoluteFilePath();
    // The guide's name does not end in .html: say what it is.
    browser_->setSource(QUrl::fromLocalFile(file_), QTextDocument::HtmlResource);
    // Cleared after the load, so Back cannot lead to the guide shown before this one.
    browser_->clearHistory();
    browser_->moveCursor(QTextCursor::Start);
    setWindowTitle(browser_->documentTitle());
    // Reads the browser's document, so it must come after setSource.
    FillContents();
    return true;
}

void HelpViewer::FillContents() {
    contents_->clear();
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        // Qt keeps the level of an HTML heading in its block format; 2 stands for h2. Other blocks
        // are passed over.
        if (block.blockFormat().headingLevel() != 2) continue;
        QString anchor;
        // The id of a heading arrives as an anchor name on its text fragments; the first one found
        // is used, and the anchor stays empty if there is none.
        for (auto it = block.begin(); !it.atEnd() && anchor.isEmpty(); ++it) {
            const QStringList names = it.fragment().charFormat().anchorNames();
            if (!names.isEmpty()) anchor = names.front();
        }
        auto* item = new QListWidgetItem(block.text().trimmed(), contents_);
        item->setData(Qt::UserRole, anchor);
        // The position is the way back to headings without an anchor. It is valid only for the
        // document now loaded, which is why the list is rebuilt at each opening.
        item->setData(Qt::UserRole + 1, block.position());
    }
}

void HelpViewer::FollowContents() {
    const QListWidgetItem* item = contents_->currentItem();
    if (!item) return;
    const QString anchor = item->data(Qt::UserRole).toString();
    if (!anchor.isEmpty()) {
        // Through the history, so that Back returns to where the reader was.
        QUrl target = browser_->source();
        target.setFragment(anchor);
        browser_->setSource(target, QTextDocument::HtmlResource);
        return;
    }
    // No anchor, so the stored position is used. This moves the cursor directly and adds no
    // history entry, unlike the jump above.
    QTextCursor cursor(browser_->document());
    cursor.setPosition(item->data(Qt::UserRole + 1).toInt());
    browser_->setTextCursor(cursor);
    browser_->ensureCursorVisible();
}

// The browser searches from its cursor and selects the match, so repeated calls step from one
// occurrence to the next. After the last one, the second search from the top finds the first
// again.
bool HelpViewer::FindNext(const QString& text) {
    if (text.isEmpty()) return false;
    if (browser_->find(text)) return true;
    // Moving to the start loses the reader's place and selection; they are kept here and put back
    // when the second search fails too.
    const QTextCursor before = browser_->textCursor();
    browser_->moveCursor(QTextCursor::Start);
    if (browser_->find(text)) return true;
    browser_->setTextCursor(before);
    return false;
}

}  // namespace morvane
