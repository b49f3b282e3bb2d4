#pragma once
// A single-line editor bound to one field of the current record.
#include <QLineEdit>
#include <string>

#include "platform/ui/data_source.h"

namespace morvane {

class DbEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxLength = 4000;

    explicit DbEdit(QWidget* parent = nullptr);
    DbEdit(DataSource& source, const std::string& fieldName, QWidget* parent = nullptr);

    void SetDataSource(DataSource* source) { link_->SetDataSource(source); }
    DataSource* Source() const { return link_->Source(); }
    void SetDataField(const std::string& fieldName) { link_->SetFieldName(fieldName); }
    const std::string& DataField() const { return link_->FieldName(); }

    // Use these rather than QLineEdit's setters: the editor is also read-only
    // while it has no field, and a text field's width caps the length.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }
    void SetMaxLength(int maxLength);
    int MaxLength() const { return maxLength_; }

    FieldLink& Link() { return *link_; }

signals:
    // Every key released in the editor, whether or not it changed anything.
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    // The user changed the text: typing, paste, drop, input method; not the
    // text shown for a record.
    void userEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void ApplyField();

    FieldLink* link_;
    bool readOnly_ = false;
    int maxLength_ = kDefaultMaxLength;
};

}  // namespace morvane
