#pragma once
// The program's own clipboard of whole rows, separate from the system clipboard.

#include "src/ecl/ECLObj.h"

#include <memory>
#include <vector>

class CECLTable;

class CECLClipBoard {
public:
    CECLClipBoard() = default;
    virtual ~CECLClipBoard() = default;
    CECLClipBoard(const CECLClipBoard&) = delete;
    CECLClipBoard& operator=(const CECLClipBoard&) = delete;

    // Replaces the clipboard with the table's highlighted rows, in row order.
    void Copy(CECLTable* table);
    // Copy, then the table deletes its highlighted rows as one undo group.
    void Cut(CECLTable* table);
    // Inserts the copied rows at the table's current row as one undo group; keeps them.
    void Paste(CECLTable* table);
    void RemoveAll() { m_rows.clear(); }
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    const ECLRECORD& GetRecord(int i) const { return m_rows[static_cast<std::size_t>(i)]->m_record; }

private:
    std::vector<std::unique_ptr<CECLObj>> m_rows;
};
