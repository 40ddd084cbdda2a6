#pragma once

#include "src/params/EclRecord.h"

// The built-in default record: every field's default value, with Time On and
// Time Off at the current local time. The clip table's built-in defaults and
// the default-settings file's built-in set.
void FillDefaultRecord(ECLRECORD* record);
