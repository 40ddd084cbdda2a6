#pragma once
// The clip table's 93 built-in columns, the record field behind every column id, and the packed
// row: the cells of one grid row in column order, text cells at their field's size, number cells
// in 4 bytes. Plain data and functions, shared by the table, the layout file and the fuzz targets.

#include "src/params/EclRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ecl {

constexpr std::int16_t kTypeText = 135;
constexpr std::int16_t kTypeNumber = 131;
constexpr std::int16_t kBuiltInFirstWord = 31;
constexpr std::uint16_t kBuiltInFlags = 0x149;
constexpr std::uint16_t kFlagHidden = 0x20;
constexpr std::uint16_t kFlagReadOnly = 0x08;
constexpr int kColumnCount = 93;
// What the grid is always handed for one packed row.
constexpr std::size_t kPackedRowBuffer = 2384;
// The built-in columns' packed row.
constexpr std::size_t kBuiltInPackedRowSize = 1148;
// Horizontal dialog base unit: the built-in widths are given in average characters.
constexpr int kDialogBaseUnitX = 8;
// Longest text a descriptor string holds.
constexpr int kMaxColumnString = 63;

struct EclColumnDef {
    const char* title;
    std::int32_t id;
    std::int16_t type;
    std::int16_t dataSize; // declared size: text field size, or 2 / 4 for numbers
    std::int16_t width;    // in average characters
};

extern const std::array<EclColumnDef, kColumnCount> kBuiltInColumns;

// The record field a column id shows; size 0 when the id has none.
struct EclField {
    std::size_t offset = 0;
    std::size_t size = 0; // text: the field size; numbers: 4
    bool text = false;
};
EclField FieldForId(std::int32_t id);
// Position of the id in the built-in table, -1 when it has no built-in column.
int BuiltInIndexOf(std::int32_t id);

// One packed row cell per column id, in order; ids without a field take no room.
std::size_t PackedRowSize(std::span<const std::int32_t> ids);
// Record to row (direction 1) or row to record (direction 0); the row holds PackedRowSize bytes.
// Reading a row writes only the fields its columns carry.
void PackRecord(const ECLRECORD& record, std::span<const std::int32_t> ids, unsigned char* row);
void UnpackRecord(const unsigned char* row, std::span<const std::int32_t> ids, ECLRECORD* record);

} // namespace ecl
