/*
 * Fills the caller's record with the defaults, refusing only a null pointer.
 */
#include "src/encoder/BuiltInClipRecord.h"

#include "src/params/DefaultRecord.h"

bool CBuiltInClipRecord::GetCurrentRecord(ECLRECORD* record)
{
    if (!record)
        return false;
    FillDefaultRecord(record);
    return true;
}
