/*
 * Keeps the grid's rows as packed byte records and serves them to Qt's views as a table. The
 * column list fixes where each cell lies; when a cell's size or kind changes, Relayout converts
 * the rows by way of their text. Whole rows enter through MakeRow and single cells through
 * WriteCell, where a view's edits arrive by setData and SetCellText. Columns, offsets, row size
 * and row bytes must agree whenever a view can read them, and m_highlightCount must equal the
 * number of highlighted rows.
 */
#include "platform/grid/GridModel.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace grid {

namespace {

constexpr int kMaxTextSize = 256;

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(std::string text, size_t limit)
{
    if (text.size() <= limit) return text;
    // If the first byte to be dropped is a continuation byte, the cut falls inside a character, so
    // it moves back to that character's lead byte. The bytes 61 C3 A9 with limit 2 are cut to 61
    // alone.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string BoundedString(const char* s)
{
    if (!s) return {};
    // Looks at no more than 63 bytes, so a string without a terminator in that span is cut rather
    // than read further.
    return std::string(s, strnlen(s, kMaxColumnString));
}

} // namespace

QColor ToQColor(COLORREF color)
{
    // Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}
GridModel::~GridModel() = default;

// Returns the packed row size and, when asked, each column's byte offset. Cells of 4, 16 and 4
// bytes give offsets 0, 4 and 20 and a size of 24.
int GridModel::Layout(const std::vector<GridColumn>& columns, std::vector<int>* offsets)
{
    int size = 0;
    if (offsets) offsets->clear();
    for (const GridColumn& c : columns) {
        if (offsets) offsets->push_back(size);
        size += c.CellSize();
    }
    return size;
}

std::string GridModel::CellTextOf(const GridColumn& column, const char* cell)
{
    if (column.IsNumber()) {
        std::int32_t v;
        // Number cells are read and written as 4 bytes even when dataSize is 2. The copy puts no
        // alignment demand on the cell's place in the packed row.
        std::memcpy(&v, cell, 4);
        return std::to_string(v);
    }
    return std::string(cell, strnlen(cell, static_cast<size_t>(column.dataSize)));
}

void GridModel::NumberRange(const GridColumn& column, std::int32_t& min, std::int32_t& max)
{
    if (column.dataSize == 2) {
        min = INT16_MIN;
        max = INT16_MAX;
    } else {
        min = INT32_MIN;
        max = INT32_MAX;
    }
}

// Stores text in a cell and returns false, with the cell untouched, when a number column cannot
// take it; Relayout and SetCellText depend on that. With userRange, 40000 is refused in a 2-byte
// number column; without it, the whole 32-bit range is accepted.
bool GridModel::WriteCell(const GridColumn& column, char* cell, const std::string& text,
                          bool userRange)
{
    if (column.IsNumber()) {
        size_t b = text.find_first_not_of(" \t");
        size_t e = text.find_last_not_of(" \t");
        if (b == std::string::npos) return false;
        const char* first = text.data() + b;
        const char* last = text.data() + e + 1;
        // from_chars takes a leading minus but not a plus, so the plus is stepped over here.
        if (*first == '+') ++first;
        long long v = 0;
        auto [ptr, ec] = std::from_chars(first, last, v);
        // Stopping short of the end means trailing characters, so "12x" is refused rather than
        // stored as 12.
        if (ec != std::errc() || ptr != last) return false;
        std::int32_t min = INT32_MIN, max = INT32_MAX;
        if (userRange) NumberRange(column, min, max);
        if (v < min || v > max) return false;
        const std::int32_t n = static_cast<std::int32_t>(v);
        std::memcpy(cell, &n, 4);
        return true;
    }
    // Keeps the text up to its first zero byte and leaves one byte for the terminator. dataSize
    // must be at least 1, which SetColumnInfo enforces for text columns.
    const std::string cut = CutUtf8(text.substr(0, text.find('\0')),
                                    static_cast<size_t>(column.dataSize - 1));
    std::memset(cell, 0, static_cast<size_t>(column.dataSize));
    std::memcpy(cell, cut.data(), cut.size());
    return true;
}

void GridModel::FillDefault(char* bytes, int column) const
{
    const GridColumn& c = m_columns[static_cast<size_t>(column)];
    char* cell = bytes + m_offsets[static_cast<size_t>(column)];
    std::memset(cell, 0, static_cast<size_t>(c.CellSize()));
    // A default text that a number column cannot parse leaves the cell zeroed, so it reads 0.
    if (!c.defaultText.empty()) WriteCell(c, cell, c.defaultText);
}

// Non-null data must hold at least m_rowSize bytes in the current layout; null gives a row of the
// columns' default texts.
GridModel::Row GridModel::MakeRow(const void* data) const
{
    Row row;
    row.bytes = std::make_unique<char[]>(static_cast<size_t>(std::max(m_rowSize, 1)));
    if (data) {
        std::memcpy(row.bytes.get(), data, static_cast<size_t>(m_rowSize));
        // Keep every text cell terminated whatever the caller handed.
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (!m_columns[i].IsNumber())
                row.bytes[static_cast<size_t>(m_offsets[i] + m_columns[i].dataSize - 1)] = 0;
    } else {
        for (int i = 0; i < ColumnCount(); ++i) FillDefault(row.bytes.get(), i);
    }
    return row;
}

// Re-packs each row for a new column list. Callers wrap it in beginResetModel and endResetModel,
// since cells have no valid layout for a view in between.
void GridModel::Relayout(std::vector<GridColumn> columns)
{
    std::vector<int> offsets;
    const int size = Layout(columns, &offsets);
    const size_t common = std::min(columns.size(), m_columns.size());
    for (Row& row : m_rows) {
        auto bytes = std::make_unique<char[]>(static_cast<size_t>(std::max(size, 1)));
        for (size_t i = 0; i < columns.size(); ++i) {
            char* cell = bytes.get() + offsets[i];
            std::memset(cell, 0, static_cast<size_t>(columns[i].CellSize()));
            const std::string text = i < common
                ? CellTextOf(m_columns[i], row.bytes.get() + m_offsets[i])
                : columns[i].defaultText;
            // Turning a text column into a number column keeps "42" as 42, while "abc" fails and
            // the column's default text is tried instead. An empty old text is not a failure: the
            // cell stays zeroed and reads 0 or empty.
            if (!text.empty() && !WriteCell(columns[i], cell, text) && i < common)
                WriteCell(columns[i], cell, columns[i].defaultText);
        }
        row.bytes = std::move(bytes);
    }
    // The old columns and offsets are needed to read the old bytes, so they are replaced only
    // after the last row is converted.
    m_columns = std::move(columns);
    m_offsets = std::move(offsets);
    m_rowSize = size;
}

bool GridModel::SetColumnCount(int count)
{
    if (count < 0 || count > kMaxColumns) return false;
    if (count == ColumnCount()) return true;
    std::vector<GridColumn> columns = m_columns;
    columns.resize(static_cast<size_t>(count));
    beginResetModel();
    Relayout(std::move(columns));
    endResetModel();
    return true;
}

bool GridModel::SetColumnInfo(int column, const ECLCOLUMNINFO& info, bool* relaidOut)
{
    if (relaidOut) *relaidOut = false;
    if (column < 0 || column >= ColumnCount()) return false;
    const GridColumn& old = m_columns[static_cast<size_t>(column)];
    // Starting from a copy keeps what the descriptor does not carry, such as the colours set by
    // SetColumnColors. The refusals below come before m_columns is touched, so a refused call
    // changes nothing.
    GridColumn c = old;
    c.firstWord = info.firstWord;
    c.flags = info.flags;
    c.type = info.type;
    c.dataSize = info.dataSize;
    if (!c.IsNumber() && (c.dataSize < 1 || c.dataSize > kMaxTextSize)) return false;
    c.width = info.width;
    c.id = info.id;
    c.title = BoundedString(info.strings[1] ? info.strings[1] : info.strings[2]);
    c.defaultText = BoundedString(info.strings[4]);
    // The row size is worked out with the old cell taken out and the new one put in: a row of 2380
    // bytes whose 4-byte cell is to become 16 bytes would reach 2392, over the limit of 2384.
    if (m_rowSize - old.CellSize() + c.CellSize() > kMaxPackedRow) return false;
    // Only a change of size or kind moves bytes and needs a reset, which makes views drop their
    // indexes; relaidOut tells the caller so. Other changes just refresh the title and cells.
    if (c.CellSize() != old.CellSize() || c.IsNumber() != old.IsNumber() ||
        c.dataSize != old.dataSize) {
        if (relaidOut) *relaidOut = true;
        beginResetModel();
        // Rows are re-packed from the old columns; without rows they need not be kept.
        std::vector<GridColumn> columns = m_rows.empty() ? std::move(m_columns) : m_columns;
        // When the list was moved out, old no longer refers to a column and must not be used from
        // here on.
        columns[static_cast<size_t>(column)] = std::move(c);
        Relayout(std::move(columns));
        endResetModel();
    } else {
        m_columns[static_cast<size_t>(column)] = std::move(c);
        emit headerDataChanged(Qt::Horizontal, column, column);
        if (!m_rows.empty()) emit dataChanged(index(0, column), index(RowCount() - 1, column));
    }
    return true;
}

void GridModel::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < ColumnCount()) m_columns[static_cast<size_t>(column)].width = width;
}

// The column is not checked here, unlike the row in SetRowColors, so the caller must pass an
// existing one.
void GridModel::SetColumnColors(int column, const TBLCOLORS& colors)
{
    GridColumn& c = m_columns[static_cast<size_t>(column)];
    c.colors[0] = colors.color[0];
    c.colors[1] = colors.color[1];
    if (!m_rows.empty()) emit dataChanged(index(0, column), index(RowCount() - 1, column));
}

int GridModel::FindColumn(const std::string& title) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (m_columns[static_cast<size_t>(i)].title == title) return i;
    return -1;
}

void GridModel::Clear()
{
    if (m_rows.empty()) return;
    beginRemoveRows({}, 0, RowCount() - 1);
    m_rows.clear();
    m_highlightCount = 0;
    endRemoveRows();
}

bool GridModel::InsertRow(int row, const void* data)
{
    // A row equal to the count is accepted and appends.
    if (row < 0 || row > RowCount()) return false;
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, MakeRow(data));
    endInsertRows();
    return true;
}

bool GridModel::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount()) return false;
    beginRemoveRows({}, row, row);
    // The flag has to be read before the erase, or the count would keep a row that is gone.
    if (m_rows[static_cast<size_t>(row)].highlighted) --m_highlightCount;
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

bool GridModel::GetRow(int row, void* out) const
{
    if (row < 0 || row >= RowCount() || !out) return false;
    std::memcpy(out, m_rows[static_cast<size_t>(row)].bytes.get(), static_cast<size_t>(m_rowSize));
    return true;
}

bool GridModel::SetRow(int row, const void* data)
{
    if (row < 0 || row >= RowCount() || !data) return false;
    Row fresh = MakeRow(data);
    // Only the bytes are replaced, so the row keeps its colours and highlight.
    m_rows[static_cast<size_t>(row)].bytes = std::move(fresh.bytes);
    if (ColumnCount() > 0) emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
    return true;
}

bool GridModel::SetRowColors(int row, const TBLCOLORS& colors)
{
    if (row < 0 || row >= RowCount()) return false;
    Row& r = m_rows[static_cast<size_t>(row)];
    r.colors[0] = colors.color[0];
    r.colors[1] = colors.color[1];
    if (ColumnCount() > 0) emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
    return true;
}

bool GridModel::SetHighlighted(int row, bool on)
{
    if (row < 0 || row >= RowCount()) return false;
    bool& flag = m_rows[static_cast<size_t>(row)].highlighted;
    // The count moves only when the flag flips, so highlighting a row twice counts it once. No
    // change signal is sent; repainting is left to the caller.
    if (flag != on) m_highlightCount += on ? 1 : -1;
    flag = on;
    return true;
}

void GridModel::ClearHighlights()
{
    if (m_highlightCount == 0) return;
    for (Row& row : m_rows) row.highlighted = false;
    m_highlightCount = 0;
}

std::vector<int> GridModel::HighlightedRows() const
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(m_highlightCount));
    // The scan ends as soon as the counted number of rows is found, so a count that is too low
    // would lose the later ones.
    for (size_t i = 0; i < m_rows.size() && rows.size() < static_cast<size_t>(m_highlightCount); ++i)
        if (m_rows[i].highlighted) rows.push_back(static_cast<int>(i));
    return rows;
}

std::string GridModel::CellText(int row, int column) const
{
    return CellTextOf(m_columns[static_cast<size_t>(column)],
                      m_rows[static_cast<size_t>(row)].bytes.get() +
                          m_offsets[static_cast<size_t>(column)]);
}

// Row and column must exist and the column must be a number column; nothing is checked here.
std::int32_t GridModel::CellNumber(int row, int column) const
{
    std::int32_t v = 0;
    std::memcpy(&v, m_rows[static_cast<size_t>(row)].bytes.get() + m_offsets[static_cast<size_t>(column)], 4);
    return v;
}

bool GridModel::SetCellText(int row, int column, const std::string& text, bool userRange)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return false;
    char* cell = m_rows[static_cast<size_t>(row)].bytes.get() + m_offsets[static_cast<size_t>(column)];
    if (!WriteCell(m_columns[static_cast<size_t>(column)], cell, text, userRange)) return false;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
    return true;
}

void GridModel::SetDefaultColors(const TBLCOLORS& colors)
{
    m_defaultColors[0] = colors.color[0];
    m_defaultColors[1] = colors.color[1];
    if (!m_rows.empty() && ColumnCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, ColumnCount() - 1));
}

// Each slot is looked up on its own, so a row may set the background while the text colour comes
// from the column. Slots are 0 and 1, and the result can still be kDefaultColor when no level sets
// one.
COLORREF GridModel::CellColor(int row, int column, int slot) const
{
    const COLORREF fromRow = m_rows[static_cast<size_t>(row)].colors[slot];
    if (fromRow != kDefaultColor) return fromRow;
    const COLORREF fromColumn = m_columns[static_cast<size_t>(column)].colors[slot];
    if (fromColumn != kDefaultColor) return fromColumn;
    return m_defaultColors[slot];
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount() || index.column() >= ColumnCount()) return {};
    const GridColumn& c = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromUtf8(CellText(index.row(), index.column()));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (c.IsNumber() ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole: {
        const COLORREF color = CellColor(index.row(), index.column(), 0);
        // An empty answer makes the view fall back on its own palette.
        if (color == kDefaultColor) return {};
        return QBrush(ToQColor(color));
    }
    case Qt::ForegroundRole: {
        const COLORREF color = CellColor(index.row(), index.column(), 1);
        if (color == kDefaultColor) return {};
        return QBrush(ToQColor(color));
    }
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= RowCount()) return false;
    // Passing true holds typed numbers to the column's own range; a refused text returns false and
    // sends no dataChanged.
    return SetCellText(index.row(), index.column(), value.toString().toStdString(), true);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= ColumnCount()) return {};
    return QString::fromUtf8(Column(section).title);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Read-only stops editing through a view; SetCellText itself does not look at the flag.
    if (!Column(index.column()).IsReadOnly()) f |= Qt::ItemIsEditable;
    return f;
}

} // namespace grid
