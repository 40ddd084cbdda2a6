#pragma once
// The clip list's undo history: an undo list and a redo list of steps, undone and redone in
// groups. The tail step of a list carries its group's size.

#include "src/ecl/ECLObj.h"

#include <memory>
#include <vector>

class CECLTable;

class CECLChangeList {
public:
    CECLChangeList() = default;
    virtual ~CECLChangeList() = default;
    CECLChangeList(const CECLChangeList&) = delete;
    CECLChangeList& operator=(const CECLChangeList&) = delete;

    // Takes the step; a change after Undo or Redo discards the redo list first.
    void AddChange(std::unique_ptr<CECLObj> step);
    // Undo / redo the tail group on the table; 0 for no table or an empty list, else the table's
    // clamped position row.
    int Undo(CECLTable* table);
    int Redo(CECLTable* table);
    void RemoveAll();
    void RemoveRedo();
    int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
    int GetRedoCount() const { return static_cast<int>(m_redo.size()); }
    // The tail steps, for inspection.
    const CECLObj* UndoTail() const { return m_undo.empty() ? nullptr : m_undo.back().get(); }
    const CECLObj* RedoTail() const { return m_redo.empty() ? nullptr : m_redo.back().get(); }

private:
    std::vector<std::unique_ptr<CECLObj>> m_undo;
    std::vector<std::unique_ptr<CECLObj>> m_redo;
    int m_bUndone = 0;
};
