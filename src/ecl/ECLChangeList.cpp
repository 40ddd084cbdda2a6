/*
 * Keeps undo and redo as two stacks of owned steps and replays them on a table. A step taken from
 * one stack is applied in the needed direction and a copy is pushed on the other, so a group can
 * go back and forth repeatedly. The tail step of a group carries the group's size. A new change
 * recorded after an undo or redo call discards the redo stack.
 */
#include "src/ecl/ECLChangeList.h"

#include "src/ecl/ECLTable.h"

#include <algorithm>

void CECLChangeList::AddChange(std::unique_ptr<CECLObj> step)
{
    if (!step)
        return;
    if (m_bUndone) {
        m_redo.clear();
        m_bUndone = 0;
    }
    m_undo.push_back(std::move(step));
}

void CECLChangeList::RemoveAll()
{
    m_undo.clear();
    m_redo.clear();
}

void CECLChangeList::RemoveRedo()
{
    m_redo.clear();
}

namespace {

// The group at the tail: never more steps than the list holds.
int TailGroup(const std::vector<std::unique_ptr<CECLObj>>& list)
{
    // The list must not be empty. A stored size of 0 counts as 1, and 9 in a list of 3 counts as
    // 3.
    const int stored = list.back()->m_nGroup;
    return std::clamp(stored, 1, static_cast<int>(list.size()));
}

// A replacement goes either way by swapping: the row takes the step's record, the step keeps the
// row's, ready for the opposite direction.
void SwapReplaced(CECLTable* table, CECLObj& step, int rowCount)
{
    ECLRECORD present{};
    // If the row is gone or cannot be read, the step keeps its record and the table is unchanged.
    if (step.m_nRow >= 0 && step.m_nRow < rowCount && table->GetRecord(step.m_nRow, &present) >= 0) {
        table->SetRecord(step.m_nRow, step.m_record, false, 1);
        step.m_record = present;
    }
}

} // namespace

int CECLChangeList::Undo(CECLTable* table)
{
    // Set even when there is nothing to undo, so the next AddChange clears the redo list in that
    // case too.
    m_bUndone = 1;
    if (table == nullptr || m_undo.empty())
        return 0;
    const int g = TailGroup(m_undo);
    // The view's top row is noted before the records change and put back afterwards; a negative
    // answer is not put back.
    const int top = table->GetTopRow();
    for (int i = 1; i <= g && !m_undo.empty(); ++i) {
        std::unique_ptr<CECLObj> step = std::move(m_undo.back());
        m_undo.pop_back();
        // Counted anew for each step, since the step before may have added or removed a row.
        const int n = table->GetRowCountSafe();
        switch (step->m_nKind) {
        case CECLObj::kAdd:
        case CECLObj::kInsert:
            table->DeleteRecord(step->m_nRow, false, 1);
            break;
        case CECLObj::kReplace:
            SwapReplaced(table, *step, n);
            break;
        case CECLObj::kDelete:
            // A deleted record returns to its old row, or to the end when the table is now too
            // short for it.
            if (step->m_nRow < n)
                table->InsertRecord(std::max(step->m_nRow, 0), step->m_record, false, 1);
            else
                table->AddRecord(step->m_record, false, 1, true);
            break;
        default:
            break;
        }
        // The steps arrive in reverse, so the size goes on the last one pushed: a group of 3 is
        // stored as 1, 1, 3, and Redo finds the 3 at its tail.
        m_redo.push_back(std::make_unique<CECLObj>(step->m_nRow, step->m_record, step->m_nKind,
                                                   i == g ? g : 1));
    }
    if (top >= 0)
        table->SetTopRow(top);
    return table->ClampPositionRow();
}

int CECLChangeList::Redo(CECLTable* table)
{
    m_bUndone = 1;
    if (table == nullptr || m_redo.empty())
        return 0;
    const int top = table->GetTopRow();
    const int g = TailGroup(m_redo);
    for (int i = 1; i <= g && !m_redo.empty(); ++i) {
        std::unique_ptr<CECLObj> step = std::move(m_redo.back());
        m_redo.pop_back();
        const int n = table->GetRowCountSafe();
        switch (step->m_nKind) {
        case CECLObj::kInsert:
            // An insert goes back to its row if that row exists, to row 0 of an empty table, and
            // otherwise to the end.
            if (step->m_nRow >= 0 && step->m_nRow < n)
                table->InsertRecord(step->m_nRow, step->m_record, false, 1);
            else if (n == 0)
                table->InsertRecord(0, step->m_record, false, 1);
            else
                table->AddRecord(step->m_record, false, 1, true);
            break;
        case CECLObj::kAdd:
            // An added record is appended whatever row the step holds.
            table->AddRecord(step->m_record, false, 1, true);
            break;
        case CECLObj::kReplace:
            SwapReplaced(table, *step, n);
            break;
        case CECLObj::kDelete:
            table->DeleteRecord(step->m_nRow, false, 1);
            break;
        default:
            break;
        }
        // Pushed with the size on the last step again, so that Undo can take the whole group back.
        m_undo.push_back(std::make_unique<CECLObj>(step->m_nRow, step->m_record, step->m_nKind,
                                                   i == g ? g : 1));
    }
    if (top >= 0)
        table->SetTopRow(top);
    return table->ClampPositionRow();
}
