#pragma once
// One undo step or one copied row: a whole record, its row, a group size and a kind.

#include "src/params/EclRecord.h"

#include <cstdint>

class CECLObj {
public:
    enum Kind : std::int32_t { kAdd = 0, kInsert = 1, kReplace = 2, kDelete = 3 };

    CECLObj() = default;
    CECLObj(int row, const ECLRECORD& record, int kind, int group);
    virtual ~CECLObj() = default;

    ECLRECORD m_record{};
    std::int32_t m_nRow = 0;
    std::int32_t m_nGroup = 1;
    std::int32_t m_nKind = kAdd;
};
