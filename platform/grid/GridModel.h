#pragma once
// The grid's data: its column definitions and its rows, each row one packed byte block in the
// layout the row messages exchange (cells in column order, text cells of their column's data
// size, number cells as 4-byte int32). The view draws from it; nothing here knows about widgets.

#include "platform/grid/DataTblDefs.h"

#include <QAbstractTableModel>
#include <QColor>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace grid {

struct GridColumn {
    std::int16_t firstWord = 31;
    std::uint16_t flags = 0;
    std::int16_t type = kCellNumber;
    std::int16_t dataSize = 4;
    int width = 64;
    std::int32_t id = 0;
    std::string title;
    std::string defaultText;
    COLORREF colors[2] = {kDefaultColor, kDefaultColor}; // background, text

    bool IsNumber() const { return type == kCellNumber; }
    bool IsHidden() const { return flags & kColumnHidden; }
    bool IsReadOnly() const { return flags & kColumnReadOnly; }
    // Bytes the cell takes in a packed row.
    int CellSize() const { return IsNumber() ? 4 : dataSize; }
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // Columns.
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    const GridColumn& Column(int column) const { return m_columns[static_cast<size_t>(column)]; }
    bool SetColumnCount(int count);
    // False (nothing changes) for a text size outside 1..256 or a row beyond kMaxPackedRow.
    // `relaidOut`, when given, says whether the row layout changed, which resets the model.
    bool SetColumnInfo(int column, const ECLCOLUMNINFO& info, bool* relaidOut = nullptr);
    void SetColumnWidth(int column, int width);
    void SetColumnColors(int column, const TBLCOLORS& colors);
    int FindColumn(const std::string& title) const;
    int RowSize() const { return m_rowSize; }
    int CellOffset(int column) const { return m_offsets[static_cast<size_t>(column)]; }

    // Rows (indexes from 0; false or -1 for a row that does not exist).
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    void Clear();
    // Inserts before `row` (row == RowCount() appends); data null gives a row of default texts.
    bool InsertRow(int row, const void* data);
    bool DeleteRow(int row);
    bool GetRow(int row, void* out) const;
    bool SetRow(int row, const void* data);
    const char* RowBytes(int row) const { return m_rows[static_cast<size_t>(row)].bytes.get(); }
    bool SetRowColors(int row, const TBLCOLORS& colors);

    // Highlighted rows: a flag that travels with its row (the view draws it as the selection).
    bool IsHighlighted(int row) const { return m_rows[static_cast<size_t>(row)].highlighted; }
    bool SetHighlighted(int row, bool on);
    void ClearHighlights();
    int HighlightCount() const { return m_highlightCount; }
    std::vector<int> HighlightedRows() const;

    // Cells as text (numbers in decimal).
    std::string CellText(int row, int column) const;
    // False when a number cell gets a text that is not a 32-bit decimal, or, with `userRange`
    // (the in-place editor), one outside the column's declared range. The cell holds 4 bytes
    // whatever the declared size, so the program can always put back a text it read.
    bool SetCellText(int row, int column, const std::string& text, bool userRange = false);
    std::int32_t CellNumber(int row, int column) const;
    // The range a person may type into a number column (int16 for a declared size of 2).
    static void NumberRange(const GridColumn& column, std::int32_t& min, std::int32_t& max);

    // Grid-wide colours.
    void SetDefaultColors(const TBLCOLORS& colors);
    COLORREF DefaultBackground() const { return m_defaultColors[0]; }
    COLORREF DefaultText() const { return m_defaultColors[1]; }
    // The effective colour of a cell's slot (0 background, 1 text); kDefaultColor when none.
    COLORREF CellColor(int row, int column, int slot) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        std::unique_ptr<char[]> bytes;
        COLORREF colors[2] = {kDefaultColor, kDefaultColor};
        bool highlighted = false;
    };

    static int Layout(const std::vector<GridColumn>& columns, std::vector<int>* offsets);
    // Moves every row to a new column set, cell by cell through its text.
    void Relayout(std::vector<GridColumn> columns);
    Row MakeRow(const void* data) const;
    void FillDefault(char* bytes, int column) const;
    static std::string CellTextOf(const GridColumn& column, const char* cell);
    static bool WriteCell(const GridColumn& column, char* cell, const std::string& text,
                          bool userRange = false);

    std::vector<GridColumn> m_columns;
    std::vector<int> m_offsets;
    int m_rowSize = 0;
    std::vector<Row> m_rows;
    COLORREF m_defaultColors[2] = {kDefaultColor, kDefaultColor};
    int m_highlightCount = 0;
};

// A COLORREF (0x00BBGGRR) as a Qt colour.
QColor ToQColor(COLORREF color);

} // namespace grid
