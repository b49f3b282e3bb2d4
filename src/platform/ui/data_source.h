#pragma once
// The link between the record engine and the data-aware controls: one data
// source per dataset, shared by the grid, the bound editors and the navigator.
// It turns the dataset's notifications into Qt signals and guards every move
// a control makes, so that a value the record cannot take is never lost by
// moving away from it. The dataset must outlive its data source.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/dataset.h"

class QWidget;

namespace morvane {

class DialogService;

// Texts of the controls, in the language of the flag ('F' French). Kept here
// until the program's text table carries them.
std::string NotANumberMessage(const std::string& typed, char languageFlag);
std::string DeleteRecordQuestion(char languageFlag);

class FieldLink;

class DataSource : public QObject, private dataset::DatasetObserver {
    Q_OBJECT
public:
    DataSource(dataset::Dataset& dataset, DialogService& dialogs, QObject* parent = nullptr);
    ~DataSource() override;

    dataset::Dataset& Dataset() { return dataset_; }
    const dataset::Dataset& Dataset() const { return dataset_; }
    DialogService& Dialogs() { return dialogs_; }

    // A disabled source shows its controls as if no dataset were open.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    bool Active() const { return enabled_ && dataset_.Active(); }
    bool Editing() const;

    // The language of the messages the controls show; French until set.
    void SetLanguage(std::function<char()> languageFlag) { language_ = std::move(languageFlag); }
    char LanguageFlag() const { return language_ ? language_() : 'F'; }

    // False, after telling the user, while an editor holds typed text that its
    // field cannot take. Everything that moves, posts or saves asks first.
    bool CheckEdits();
    // The same question, without telling the user.
    bool HasRefusedText() const;
    // Makes the record at this 0-based row current. A pending edit is posted
    // first and the record that was at the row is the one made current, even
    // when the post moved the rows around it.
    bool MoveToRow(int row);
    bool First();
    bool Prior();
    bool Next();
    bool Last();
    // Stores the edit buffer; nothing to do outside edit mode.
    bool Post();
    // Drops the edit buffer and the text typed in the editors.
    void Cancel();
    // Posts, then has every control read the dataset again.
    bool Refresh();

signals:
    // The current record moved, or a value of it changed.
    void dataChange();
    void currentChanged();
    // A value shown in this row changed.
    void rowDataChanged(int row);
    // Rows were added, removed or reordered, or the dataset opened or closed.
    void recordSetChanged();
    void stateChanged();

private:
    friend class FieldLink;
    void Register(FieldLink* link);
    void Unregister(FieldLink* link);
    // Runs a dataset call, reporting what the dataset throws in an error box.
    bool Guarded(const std::function<void()>& action);

    void RecordSetChanged() override;
    void CurrentChanged() override;
    void RecordDataChanged(int row) override;
    void StateChanged() override;

    dataset::Dataset& dataset_;
    DialogService& dialogs_;
    bool enabled_ = true;
    std::function<char()> language_;
    std::vector<FieldLink*> links_;
};

// The part of a bound editor that talks to the data source: which field it
// shows, writing what the user typed into the edit buffer, and keeping text
// the field refused on screen until the user corrects or cancels it.
class FieldLink : public QObject {
    Q_OBJECT
public:
    struct View {
        // Core text of what the editor shows, in the stored form.
        std::function<std::string()> Text;
        std::function<void(const std::string&)> Show;
        // Called when the field is bound or its kind may have changed.
        std::function<void()> FieldChanged;
    };

    FieldLink(QWidget* editor, View view);
    ~FieldLink() override;

    void SetDataSource(DataSource* source);
    DataSource* Source() const { return source_; }
    void SetFieldName(const std::string& name);
    const std::string& FieldName() const { return fieldName_; }
    // Index in the dataset, -1 while unbound or inactive.
    int FieldIndex() const { return field_; }
    bool IsNumberField() const;
    // Width of a text field, 0 for a number field or when unbound.
    int FieldWidth() const;
    bool CanEdit() const { return source_ && source_->Active() && field_ >= 0; }

    // The user changed the text: put the record in edit mode and write it.
    void Typed();
    // Text the field refused is on screen.
    bool HasRefusedText() const { return refused_; }
    // Shows the refusal and keeps the focus in the editor; false then.
    bool Commit();
    // Escape.
    void Cancel();

private:
    friend class DataSource;
    void Bind();
    void Reload();
    void ReloadIfFieldChanged(int row);

    QWidget* editor_;
    View view_;
    QPointer<DataSource> source_;
    std::vector<QMetaObject::Connection> connections_;
    std::string fieldName_;
    int field_ = -1;
    bool refused_ = false;
    bool writing_ = false;
    bool reporting_ = false;
    // The dataset's value as last shown or written by this editor.
    std::string shown_;
};

}  // namespace morvane
