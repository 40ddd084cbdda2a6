#pragma once

#include "src/params/EclRecord.h"

#include <string_view>

// What the default-settings file needs of the clip table that owns it.
class IDefaultSettingsTable {
public:
    virtual ~IDefaultSettingsTable() = default;
    // The current row's encoder parameters with its clip fields reset: what a
    // save writes.
    virtual void GetCurrentParameters(ECLRECORD* record) = 0;
    // The record new output-file rows start from, and the set's title.
    virtual void SetTemplateRecord(const ECLRECORD& record, std::string_view title) = 0;
};
