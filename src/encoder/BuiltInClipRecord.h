#pragma once
// The record source before a clip table exists: the built-in default record.

#include "src/encoder/ClipRecordSource.h"

class CBuiltInClipRecord : public IClipRecordSource {
public:
    bool GetCurrentRecord(ECLRECORD* record) override;
};
