#pragma once
// A multi-line editor bound to one field of the current record. Line breaks
// are stored as CR LF, as the data files keep them.
#include <QPlainTextEdit>
#include <string>

#include "platform/ui/data_source.h"

namespace morvane {

class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxLength = 9000;

    explicit DbMemo(QWidget* parent = nullptr);
    DbMemo(DataSource& source, const std::string& fieldName, QWidget* parent = nullptr);

    void SetDataSource(DataSource* source) { link_->SetDataSource(source); }
    DataSource* Source() const { return link_->Source(); }
    void SetDataField(const std::string& fieldName) { link_->SetFieldName(fieldName); }
    const std::string& DataField() const { return link_->FieldName(); }

    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }
    // In stored bytes, a line break counting two; a text field's width caps it.
    void SetMaxLength(int maxLength);
    int MaxLength() const { return maxLength_; }
    int EffectiveMaxLength() const;

    // The text in its stored form.
    std::string StoredText() const;

    FieldLink& Link() { return *link_; }

signals:
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    // The user changed the text: typing, paste, drop, input method; not the
    // text shown for a record.
    void userEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void ApplyField();
    void OnTextChanged();
    void TrimToMaxLength();

    FieldLink* link_;
    bool readOnly_ = false;
    bool loading_ = false;
    int maxLength_ = kDefaultMaxLength;
};

// Takes back what was just typed or pasted beyond maxLength stored bytes (a
// line break counting two), from before the cursor.
void TrimToStoredLength(QPlainTextEdit& edit, int maxLength);

// Stored form (CR LF) and the editor's form (LF) of a multi-line value.
std::string ToStoredLineBreaks(const QString& shown);
QString FromStoredLineBreaks(const std::string& stored);

}  // namespace morvane
