/*
 * Shows a dataset as a read-only table whose current row follows the dataset's current record.
 * DbGridModel holds no values, just the row count, the current row and each column's field index,
 * and reads cells from the dataset when the view asks. A row chosen by the user goes to
 * DataSource::MoveToRow, and SyncToDataset then sets the selection from where the dataset really
 * is. The same step runs on the source's signals, so moves made elsewhere show up too.
 */
#include "platform/ui/db_grid.h"

#include <QBrush>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "base/field_rows.h"
#include "platform/ui/qt_text.h"

namespace morvane {
namespace {

std::vector<std::string> DefaultFieldNames() {
    std::vector<std::string> names;
    for (int k = 0; k < DbGridModel::kDefaultColumnCount; ++k) names.push_back(FieldName(k));
    return names;
}

// A cell is one line high: line breaks show as blanks.
QString CellText(std::string_view value) {
    // Most cells have no line break and skip the copy below.
    if (value.find_first_of("\r\n") == std::string_view::npos) return ToQString(std::string(value));
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // The "\r" of a pair is dropped and its "\n" gives the blank, so "a\r\nb" shows as "a b"
        // with one blank, not two.
        if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
        text += c == '\r' || c == '\n' ? ' ' : c;
    }
    return ToQString(text);
}

}  // namespace

// ---- DbGridModel ----

DbGridModel::DbGridModel(DataSource& source, QObject* parent)
    : DbGridModel(source, DefaultFieldNames(), parent) {}

DbGridModel::DbGridModel(DataSource& source, std::vector<std::string> fieldNames, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    // Field stays -1 until BindFields finds the name; a column without a field shows empty cells.
    for (auto& name : fieldNames) columns_.push_back({std::move(name), {}, {}, {}, -1});
    BindFields();
    rows_ = source_.Active() ? source_.Dataset().RecordCount() : 0;
    currentRow_ = rows_ ? source_.Dataset().RecNo() - 1 : -1;
    Connect();
}

void DbGridModel::Connect() {
    connect(&source_, &DataSource::recordSetChanged, this, &DbGridModel::Reset);
    connect(&source_, &DataSource::currentChanged, this, &DbGridModel::MarkCurrent);
    connect(&source_, &DataSource::stateChanged, this, [this] {
        BindFields();
        // Opening and closing come with a record-set change; this is the marker.
        if (currentRow_ >= 0 && currentRow_ < rows_)
            emit headerDataChanged(Qt::Vertical, currentRow_, currentRow_);
    });
    connect(&source_, &DataSource::rowDataChanged, this, [this](int row) {
        // The whole row is announced, as the signal does not say which field changed.
        if (row >= 0 && row < rows_) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DbGridModel::BindFields() {
    const bool active = source_.Active();
    // Indexes hold only while the dataset is open, so a closed or disabled source sets them all
    // back to -1.
    for (Column& c : columns_) c.Field = active ? source_.Dataset().FieldIndex(c.FieldName) : -1;
}

void DbGridModel::Reset() {
    // Field indexes, row count and current row change together between begin and end, so views
    // never see a half-updated model.
    beginResetModel();
    BindFields();
    rows_ = source_.Active() ? source_.Dataset().RecordCount() : 0;
    // RecNo counts from 1. The clamp keeps the marker on an existing row: with 3 rows, RecNo 0
    // gives row 0 and RecNo 4 gives row 2.
    currentRow_ = rows_ ? std::clamp(source_.Dataset().RecNo() - 1, 0, rows_ - 1) : -1;
    endResetModel();
}

void DbGridModel::MarkCurrent() {
    const int before = currentRow_;
    currentRow_ = rows_ && source_.Active() ? std::clamp(source_.Dataset().RecNo() - 1, 0, rows_ - 1) : -1;
    // Without a change of row no header needs painting; otherwise the old row loses its marker and
    // the new one gets it.
    if (before == currentRow_) return;
    if (before >= 0 && before < rows_) emit headerDataChanged(Qt::Vertical, before, before);
    if (currentRow_ >= 0) emit headerDataChanged(Qt::Vertical, currentRow_, currentRow_);
}

int DbGridModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent has none; Qt expects this of flat models.
    return parent.isValid() ? 0 : rows_;
}

int DbGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

bool DbGridModel::IsNumberColumn(int column) const {
    const int field = At(column).Field;
    return field >= 0 && source_.Active() &&
           source_.Dataset().Field(field).kind == dataset::FieldKind::Number;
}

QVariant DbGridModel::data(const QModelIndex& index, int role) const {
    // The view may still hold an index from before a change, so the bounds are checked against the
    // present counts.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
    const Column& column = At(index.column());
    switch (role) {
        case Qt::DisplayRole:
            if (column.Field < 0 || !source_.Active()) return {};
            return CellText(source_.Dataset().DisplayText(index.row(), column.Field));
        case Qt::TextAlignmentRole:
            return static_cast<int>((IsNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
                                    Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // An invalid colour means none was set. The empty QVariant then leaves the choice to
            // the view's palette.
            return column.Background.isValid() ? QVariant(QBrush(column.Background)) : QVariant();
        case Qt::ForegroundRole:
            return column.Foreground.isValid() ? QVariant(QBrush(column.Foreground)) : QVariant();
        default:
            return {};
    }
}

QString DbGridModel::Marker(dataset::DatasetState state) {
    switch (state) {
        case dataset::DatasetState::Insert:
            return QStringLiteral("*");
        case dataset::DatasetState::Edit:
            return QStringLiteral("I");
        default:
            return QString(QChar(0x25B6));
    }
}

QVariant DbGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole) return ToQString(At(section).Title);
        return {};
    }
    // Only the current row carries a marker, and none does while the source is inactive.
    if (role == Qt::DisplayRole)
        return section == currentRow_ && source_.Active() ? Marker(source_.Dataset().State()) : QString();
    if (role == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags DbGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DbGridModel::SetColumnField(int column, const std::string& fieldName) {
    At(column).FieldName = fieldName;
    // A new field changes every cell of the column as well as its alignment, so the model looks up
    // the name and has views read everything again.
    Reset();
}

void DbGridModel::SetColumnTitle(int column, const std::string& title) {
    At(column).Title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DbGridModel::SetColumnColors(int column, const QColor& background, const QColor& foreground) {
    At(column).Background = background;
    At(column).Foreground = foreground;
    // With no rows there is no last cell to name, and nothing to repaint.
    if (rows_)
        emit dataChanged(index(0, column), index(rows_ - 1, column),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

// ---- DbGrid ----

DbGrid::DbGrid(DataSource& source, QWidget* parent)
    : QTableView(parent), model_(new DbGridModel(source, this)) {
    // Setting the model also creates the selection model, so this has to come before the
    // connection to currentRowChanged.
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    // Uniform rows: nothing is measured per row, however many records there are.
    QHeaderView* rows = verticalHeader();
    // The style's own minimum may be larger than kRowHeight, so it is lowered before the row size
    // is set.
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), kRowHeight));
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setFixedWidth(kIndicatorWidth);
    rows->setHighlightSections(false);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setDefaultSectionSize(kDefaultColumnWidth);
    columns->setHighlightSections(false);
    // Filled before the resize signal is connected, so that OnSectionResized finds an entry for
    // each column.
    widths_.assign(static_cast<std::size_t>(model_->columnCount()), kDefaultColumnWidth);
    connect(columns, &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { OnSectionResized(column, newSize); });

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnCurrentRowChanged(current); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit cellClick(index.column()); });
    // After the model's own reaction to the same signals.
    connect(&source, &DataSource::recordSetChanged, this, &DbGrid::SyncToDataset);
    // Qt calls slots in the order they were connected, and the model connected in its constructor.
    // The other way round, SyncToDataset would read the old current row.
    connect(&source, &DataSource::currentChanged, this, &DbGrid::SyncToDataset);
    SyncToDataset();
}

int DbGrid::ColumnWidth(int column) const {
    return widths_.at(static_cast<std::size_t>(column));
}

void DbGrid::SetColumnWidth(int column, int width) {
    // at() throws for a column that does not exist. For a hidden column the width is only
    // remembered, and it is applied when the column is shown.
    widths_.at(static_cast<std::size_t>(column)) = width;
    if (!isColumnHidden(column)) setColumnWidth(column, width);
}

void DbGrid::SetColumnVisible(int column, bool visible) {
    if (visible == !isColumnHidden(column)) return;
    // Showing restores the header's own memory of the width first.
    const int width = ColumnWidth(column);
    setColumnHidden(column, !visible);
    // Showing the column can report a resize that overwrites widths_, so the width read beforehand
    // is put back.
    if (visible) SetColumnWidth(column, width);
}

void DbGrid::OnSectionResized(int column, int newSize) {
    // Hiding a column shrinks it to nothing; its width is kept for showing it again.
    if (newSize <= 0 || isColumnHidden(column) || column < 0 || column >= static_cast<int>(widths_.size()))
        return;
    widths_[static_cast<std::size_t>(column)] = newSize;
}

void DbGrid::SetFixedColor(const QColor& color) {
    fixedColor_ = color;
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        if (!color.isValid()) {
            // An empty palette removes the header's own colours and lets it inherit again, so an
            // invalid colour undoes an earlier one.
            header->setPalette(QPalette());
            continue;
        }
        QPalette p = header->palette();
        p.setColor(QPalette::Button, color);
        p.setColor(QPalette::Window, color);
        header->setPalette(p);
    }
}

QColor DbGrid::FixedColor() const {
    // With no colour set, this gives the one the header is really drawn from, so callers get a
    // valid colour either way.
    return fixedColor_.isValid() ? fixedColor_ : horizontalHeader()->palette().color(QPalette::Button);
}

void DbGrid::SetBackgroundColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor DbGrid::BackgroundColor() const {
    return palette().color(QPalette::Base);
}

void DbGrid::SyncToDataset() {
    // Setting the current index fires currentRowChanged. The flag keeps OnCurrentRowChanged from
    // taking that for a move by the user and asking the dataset to move again.
    syncing_ = true;
    const int row = model_->CurrentRow();
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = model_->index(row, CurrentOrFirstVisibleColumn());
        // Goes to the selection model directly, because the view's own setCurrentIndex would ask
        // selectionCommand, which selects nothing.
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    syncing_ = false;
}

int DbGrid::CurrentOrFirstVisibleColumn() const {
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    // The column the user is in is kept when the row changes, unless it has been hidden meanwhile.
    if (column >= 0 && !isColumnHidden(column)) return column;
    // The search stops at the last column even if that is hidden too, so the result stays inside
    // the table.
    column = 0;
    while (column + 1 < model_->columnCount() && isColumnHidden(column)) ++column;
    return column;
}

QModelIndex DbGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Ctrl+Home and Ctrl+End go to the first and last record but stay in the same column. Other
    // moves are left to the table view.
    if ((action == MoveHome || action == MoveEnd) && (modifiers & Qt::ControlModifier)) {
        const int rows = model_->rowCount();
        if (rows == 0) return {};
        return model_->index(action == MoveHome ? 0 : rows - 1, CurrentOrFirstVisibleColumn());
    }
    return QTableView::moveCursor(action, modifiers);
}

void DbGrid::OnCurrentRowChanged(const QModelIndex& current) {
    // Skips changes made by SyncToDataset, a cleared selection and a row that is already the
    // dataset's, so only real moves by the user reach the dataset.
    if (syncing_ || !current.isValid() || current.row() == model_->CurrentRow()) return;
    Source().MoveToRow(current.row());
    // Refused, or the post moved the records: show where the dataset is.
    SyncToDataset();
}

QItemSelectionModel::SelectionFlags DbGrid::selectionCommand(const QModelIndex&, const QEvent*) const {
    // Clicks and keys move the current index but never the highlight. SyncToDataset alone selects
    // a row, so a refused move does not leave the wrong one highlighted.
    return QItemSelectionModel::NoUpdate;
}

void DbGrid::keyReleaseEvent(QKeyEvent* event) {
    QTableView::keyReleaseEvent(event);
    // Holding a key down sends repeated releases; only the real one is passed on.
    if (!event->isAutoRepeat()) emit keyUp(event->key(), event->modifiers());
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    emit dblClick();
}

void DbGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // Switching to another window or opening a popup menu is not leaving the grid, so a new record
    // survives it.
    if (!cancelOnExit_ || event->reason() == Qt::ActiveWindowFocusReason ||
        event->reason() == Qt::PopupFocusReason)
        return;
    // What remains is a real exit with the option on. A new record is dropped only while nothing
    // has been entered in it; one with changes stays in insert mode.
    DataSource& source = Source();
    // Text refused in an editor keeps the record, whose buffer is then unchanged.
    if (source.Active() && source.Dataset().State() == dataset::DatasetState::Insert &&
        !source.Dataset().Modified() && !source.HasRefusedText())
        source.Cancel();
}

}  // namespace morvane
