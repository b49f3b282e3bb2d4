#pragma once
// The grid over the current record set: a virtual model that reads the
// dataset row by row as the view asks, and a read-only view whose selection
// follows the current record both ways.
#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <string>
#include <vector>

#include "platform/ui/data_source.h"

namespace morvane {

class DbGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // F01..F23.
    static constexpr int kDefaultColumnCount = 23;

    explicit DbGridModel(DataSource& source, QObject* parent = nullptr);
    DbGridModel(DataSource& source, std::vector<std::string> fieldNames, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    DataSource& Source() const { return source_; }

    void SetColumnField(int column, const std::string& fieldName);
    const std::string& ColumnField(int column) const { return At(column).FieldName; }
    // Windows-1252, as the parameter file holds the labels.
    void SetColumnTitle(int column, const std::string& title);
    const std::string& ColumnTitle(int column) const { return At(column).Title; }
    // An invalid colour leaves the cell to the grid's own colours.
    void SetColumnColors(int column, const QColor& background, const QColor& foreground);
    QColor ColumnBackground(int column) const { return At(column).Background; }
    QColor ColumnForeground(int column) const { return At(column).Foreground; }
    bool IsNumberColumn(int column) const;

    // Row of the current record, -1 when there is none.
    int CurrentRow() const { return currentRow_; }
    // What the indicator column shows beside the current record.
    static QString Marker(dataset::DatasetState state);

private:
    struct Column {
        std::string FieldName;
        std::string Title;
        QColor Background;
        QColor Foreground;
        int Field = -1;
    };
    const Column& At(int column) const { return columns_.at(static_cast<std::size_t>(column)); }
    Column& At(int column) { return columns_.at(static_cast<std::size_t>(column)); }
    void Connect();
    void BindFields();
    void Reset();
    void MarkCurrent();

    DataSource& source_;
    std::vector<Column> columns_;
    // The row count the views were last told about; the dataset changes first.
    int rows_ = 0;
    int currentRow_ = -1;
};

class DbGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kDefaultColumnWidth = 64;
    static constexpr int kRowHeight = 18;
    static constexpr int kIndicatorWidth = 14;

    explicit DbGrid(DataSource& source, QWidget* parent = nullptr);

    DbGridModel& Model() { return *model_; }
    DataSource& Source() { return model_->Source(); }

    // The width a column has, or will have again when shown while it is hidden.
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const { return !isColumnHidden(column); }

    // Titles and indicator; an invalid colour gives the platform's button face.
    void SetFixedColor(const QColor& color);
    QColor FixedColor() const;
    // Cells of columns without colours of their own.
    void SetBackgroundColor(const QColor& color);
    QColor BackgroundColor() const;
    // Leaving the grid drops a record that was inserted and not typed into.
    void SetCancelOnExit(bool cancel) { cancelOnExit_ = cancel; }

    // Makes the selection show the current record and scrolls to it.
    void SyncToDataset();

signals:
    void cellClick(int column);
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    void dblClick();

protected:
    // The selection is the dataset's current record and nothing else: clicks
    // and keys only move the current index, and the record set answers.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    // Ctrl+Home and Ctrl+End go to the first and last record, in the same column.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnCurrentRowChanged(const QModelIndex& current);
    int CurrentOrFirstVisibleColumn() const;
    void OnSectionResized(int column, int newSize);

    DbGridModel* model_;
    std::vector<int> widths_;
    QColor fixedColor_;
    bool syncing_ = false;
    bool cancelOnExit_ = true;
};

}  // namespace morvane
