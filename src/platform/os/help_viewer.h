#pragma once
// The help viewer: an HTML guide shown with its contents beside it, back and
// forward, and a search box. The guide's sections are its h2 headings; each
// carries an id that the contents list jumps to.
#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QToolButton;

namespace morvane {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the file at its contents (its top); false when it cannot be read,
    // the viewer then left as it was.
    bool OpenAtContents(const QString& file);

    // Texts of the viewer's own controls.
    void SetTexts(const QString& back, const QString& forward, const QString& find, const QString& contents);

    // Selects the next occurrence of the text after the cursor, going round to
    // the top once; false when the guide does not hold it.
    bool FindNext(const QString& text);

    QTextBrowser* Browser() const { return browser_; }
    QListWidget* Contents() const { return contents_; }
    QLineEdit* SearchBox() const { return search_; }
    QToolButton* BackButton() const { return back_; }
    QToolButton* ForwardButton() const { return forward_; }
    QString File() const { return file_; }

private:
    void FillContents();
    void FollowContents();

    QTextBrowser* browser_;
    QListWidget* contents_;
    QLineEdit* search_;
    QToolButton *back_, *forward_, *find_;
    QString file_;
};

}  // namespace morvane
