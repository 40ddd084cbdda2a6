/*
 * Builds a step, raising any group size below 1 to 1.
 */
#include "src/ecl/ECLObj.h"

CECLObj::CECLObj(int row, const ECLRECORD& record, int kind, int group)
    : m_record(record), m_nRow(row), m_nGroup(group < 1 ? 1 : group), m_nKind(kind)
{
}
