/*
 * Moves whole rows between the table's selection and a private row list. Copy refills the list by
 * reading each highlighted row through the table, Cut is Copy followed by the table's own delete,
 * and Paste puts the rows back and then records them as one undo group. The list outlives a paste,
 * so it can be pasted again.
 */
#include "src/ecl/ECLClipBoard.h"

#include "src/ecl/ECLTable.h"

void CECLClipBoard::Copy(CECLTable* table)
{
    m_rows.clear();
    if (table == nullptr)
        return;
    const int n = table->GetSelCount();
    if (n <= 0)
        return;
    std::vector<int> rows(static_cast<std::size_t>(n), -1);
    table->GetSelItems(rows.data());
    for (int row : rows) {
        ECLRECORD record{};
        // The row check matters because GetRecord answers a negative row with its no-selection
        // record instead of failing.
        if (row >= 0 && table->GetRecord(row, &record) >= 0)
            m_rows.push_back(std::make_unique<CECLObj>(0, record, CECLObj::kAdd, 1));
    }
}

void CECLClipBoard::Cut(CECLTable* table)
{
    if (table == nullptr)
        return;
    Copy(table);
    table->DeleteSelectedRows();
}

void CECLClipBoard::Paste(CECLTable* table)
{
    if (table == nullptr || m_rows.empty())
        return;
    int r = table->GetCurRow();
    if (r < 0)
        r = table->GetPosRow();
    if (r < 0)
        r = 0;
    // The steps are recorded once every row is in, so that the group counts only rows that
    // really went in.
    struct Done {
        int row;
        int kind;
        const ECLRECORD* record;
    };
    std::vector<Done> done;
    for (const auto& row : m_rows) {
        if (r < table->GetRowCountSafe()) {
            const int at = table->InsertRecord(r, row->m_record, false, 1);
            if (at >= 0)
                done.push_back({at, CECLObj::kInsert, &row->m_record});
        } else {
            const int at = table->AddRecord(row->m_record, false, 1, false);
            if (at >= 0)
                done.push_back({at, CECLObj::kAdd, &row->m_record});
        }
        ++r;
    }
    // The group size goes on the last step only: three pasted rows are recorded with 1, 1 and 3.
    const int m = static_cast<int>(done.size());
    for (int i = 0; i < m; ++i)
        table->RecordChange(done[static_cast<std::size_t>(i)].row, *done[static_cast<std::size_t>(i)].record,
                            done[static_cast<std::size_t>(i)].kind, i == m - 1 ? m : 1);
}
