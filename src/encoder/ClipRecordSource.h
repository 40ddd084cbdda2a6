#pragma once
// Where a manual or tape-deck encode takes the clip record it applies: the clip table's current
// record (its selected row, or its no-selection record) once the table exists.

struct ECLRECORD;

class IClipRecordSource {
public:
    virtual ~IClipRecordSource() = default;
    // Fills the record; false when there is none to give.
    virtual bool GetCurrentRecord(ECLRECORD* record) = 0;
};
