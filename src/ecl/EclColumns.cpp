/*
 * Ties each column id to a field of ECLRECORD and converts between a whole record and a packed
 * row, in which the fields of the chosen columns lie one after another. A table of offsets and
 * sizes by id is built at compile time and checked against the record's layout. FieldForId reads
 * that table, and the sizing, packing and unpacking functions all go through it. They walk the id
 * list in the same way, so a row must be unpacked with the very ids, in the same order, that
 * packed it.
 */
#include "src/ecl/EclColumns.h"

#include <cstring>

namespace ecl {

namespace {
constexpr std::int16_t T = kTypeText;
constexpr std::int16_t N = kTypeNumber;
} // namespace

// The position in this table is not the id: "Time On" is entry 1 but has id 76. For the text
// columns the fourth value equals the field's size in the record, but for numbers it need not:
// "Pedestal R" has 2 here, while its field takes 4 bytes in the record and in the packed row. Ids
// 91 to 99 and 104 have a record field but no entry here.
const std::array<EclColumnDef, kColumnCount> kBuiltInColumns{{
    {"Clip Name", 0, T, 256, 8},
    {"Time On", 76, T, 32, 10},
    {"Time Off", 77, T, 32, 10},
    {"Elapsed Schedule Time", 78, T, 16, 10},
    {"VTR #", 44, N, 4, 5},
    {"VTR Name", 4, T, 16, 8},
    {"Mark In", 1, T, 16, 6},
    {"Mark Out", 2, T, 16, 6},
    {"Elapsed SMPTE", 3, T, 16, 9},
    {"Comments", 5, T, 256, 20},
    {"Pedestal R", 6, N, 2, 6},
    {"Pedestal G", 7, N, 2, 6},
    {"Pedestal B", 8, N, 2, 6},
    {"Gamma R", 9, N, 2, 6},
    {"Gamma G", 10, N, 2, 6},
    {"Gamma B", 11, N, 2, 6},
    {"Gain R", 12, N, 2, 6},
    {"Gain G", 13, N, 2, 6},
    {"Gain B", 14, N, 2, 6},
    {"Y", 15, N, 2, 2},
    {"U", 16, N, 2, 2},
    {"V", 17, N, 2, 2},
    {"Hor Filter", 18, N, 2, 5},
    {"Vert Filter", 19, N, 2, 5},
    {"Force I-Frame", 20, N, 2, 10},
    {"Force Sequence Header", 21, N, 2, 12},
    {"Brightness", 22, N, 2, 8},
    {"Contrast", 23, N, 2, 4},
    {"Saturation", 24, N, 2, 6},
    {"Hue", 25, N, 2, 4},
    {"System Bitrate", 26, N, 2, 8},
    {"Multiplexer", 27, T, 16, 8},
    {"Video Type", 28, T, 16, 8},
    {"Video Format", 29, T, 16, 8},
    {"GOP Size", 30, N, 4, 6},
    {"Reference Distance", 31, N, 4, 12},
    {"I-Frame Distance", 32, N, 4, 10},
    {"Video Delay", 33, N, 4, 8},
    {"Input Select", 35, T, 16, 6},
    {"Audio Bitrate", 36, N, 4, 6},
    {"Audio Sample Rate", 37, T, 16, 10},
    {"Audio Mode", 38, T, 16, 8},
    {"Audio Gain Left", 39, N, 4, 8},
    {"Audio Gain Right", 40, N, 4, 8},
    {"Audio Attenuation", 41, T, 16, 9},
    {"Detelecine", 42, N, 4, 7},
    {"Alternate Non-Intra Quantizer Matrix", 43, N, 4, 16},
    {"Video Bitrate Type", 45, T, 16, 8},
    {"Video Bitrate", 46, N, 4, 8},
    {"Peak Video Bitrate", 47, N, 4, 10},
    {"Target Video Bitrate", 48, N, 4, 10},
    {"Min Quant", 49, N, 4, 5},
    {"SCR Start", 50, N, 4, 7},
    {"Use Drop Frame Timecodes", 51, N, 4, 14},
    {"System Header Rate", 52, N, 4, 10},
    {"Audio Lock", 53, N, 4, 8},
    {"Video Lock", 54, N, 4, 8},
    {"Original", 55, N, 4, 7},
    {"CSPS", 56, N, 4, 5},
    {"System Packet Type", 57, T, 16, 10},
    {"Packet Size", 58, N, 4, 8},
    {"Packets Per Pack", 59, N, 4, 8},
    {"Packs Per Second", 61, N, 4, 10},
    {"Video Packet Size", 62, N, 4, 8},
    {"Audio Packet Size", 63, N, 4, 8},
    {"PID Program", 64, N, 4, 7},
    {"PID Video", 65, N, 4, 7},
    {"PID Audio", 66, N, 4, 7},
    {"All GOP's Closed", 67, N, 4, 9},
    {"Sequence Header Interval", 68, N, 4, 14},
    {"Window Hor Offset", 69, N, 4, 10},
    {"Window Vert Offset", 70, N, 4, 10},
    {"Window Horz Size", 71, N, 4, 10},
    {"Window Vert Size", 72, N, 4, 10},
    {"Video Aspect Ratio", 73, T, 16, 10},
    {"Analog Comp Type", 74, T, 16, 10},
    {"Enable Video Stabilizer", 75, N, 4, 12},
    {"Auto Scene Detection", 79, N, 4, 12},
    {"Auto Color Detection", 80, N, 4, 10},
    {"Remove Setup Pedestal", 81, N, 4, 12},
    {"VTR Preroll", 82, N, 4, 8},
    {"VTR Postroll", 83, N, 4, 8},
    {"VTR Seek Accuracy", 84, N, 4, 10},
    {"Smpte Mode", 85, T, 16, 6},
    {"Encode Mode", 86, T, 16, 10},
    {"MPEG2 Horizontal Resolution", 87, N, 4, 14},
    {"VBV Size", 88, N, 4, 5},
    {"VBV Initial", 89, N, 4, 5},
    {"Initial Padding Packets", 90, N, 4, 12},
    {"Audio Bitrate Variable Video", 101, N, 4, 12},
    {"Mux Bitrate Variable Video", 100, N, 4, 12},
    {"Copyright Video", 103, N, 4, 10},
    {"Copyright Audio", 102, N, 4, 10},
}};

namespace {

// Record offset by column id; -1 for ids without a field.
constexpr int kMaxId = 104;
// Both arrays are indexed directly by id. Ids run from 0 to kMaxId inclusive, hence the extra
// element.
struct FieldTable {
    int offset[kMaxId + 1];
    int size[kMaxId + 1];
};

// Runs at compile time, so an id outside the arrays stops the build instead of writing past them.
// The loops over consecutive ids rely on the matching record fields being adjacent 4-byte numbers
// in id order.
constexpr FieldTable MakeFieldTable()
{
    FieldTable t{};
    for (int i = 0; i <= kMaxId; ++i) {
        // Marks the id as having no field. Zero would not do, since it is a valid offset into a
        // record.
        t.offset[i] = -1;
        t.size[i] = 0;
    }
    auto set = [&t](int id, std::size_t offset, int size) {
        t.offset[id] = static_cast<int>(offset);
        t.size[id] = size;
    };
    set(0, offsetof(ECLRECORD, szClipName), 256);
    set(1, offsetof(ECLRECORD, szMarkIn), 16);
    set(2, offsetof(ECLRECORD, szMarkOut), 16);
    set(3, offsetof(ECLRECORD, szElapsedSmpte), 16);
    set(4, offsetof(ECLRECORD, szVtrName), 16);
    set(5, offsetof(ECLRECORD, szComments), 256);
    // 6..26: the picture adjustments, filters, force flags and the system bit rate, 4 bytes each.
    for (int id = 6; id <= 26; ++id)
        set(id, offsetof(ECLRECORD, nPedestalR) + 4 * static_cast<std::size_t>(id - 6), 4);
    set(27, offsetof(ECLRECORD, szMultiplexer), 16);
    set(28, offsetof(ECLRECORD, szVideoType), 16);
    set(29, offsetof(ECLRECORD, szVideoFormat), 16);
    set(30, offsetof(ECLRECORD, nGopSize), 4);
    set(31, offsetof(ECLRECORD, nReferenceDistance), 4);
    set(32, offsetof(ECLRECORD, nIFrameDistance), 4);
    set(33, offsetof(ECLRECORD, nVideoDelay), 4);
    set(35, offsetof(ECLRECORD, szInputSelect), 16);
    set(36, offsetof(ECLRECORD, nAudioBitrate), 4);
    set(37, offsetof(ECLRECORD, szAudioSampleRate), 16);
    set(38, offsetof(ECLRECORD, szAudioMode), 16);
    set(39, offsetof(ECLRECORD, nAudioGainLeft), 4);
    set(40, offsetof(ECLRECORD, nAudioGainRight), 4);
    set(41, offsetof(ECLRECORD, szAudioAttenuation), 16);
    set(42, offsetof(ECLRECORD, nDetelecine), 4);
    set(43, offsetof(ECLRECORD, nAltNonIntraQuantMatrix), 4);
    set(44, offsetof(ECLRECORD, nVtrNumber), 4);
    set(45, offsetof(ECLRECORD, szVideoBitrateType), 16);
    // 46..56 and 58, 59: consecutive numbers.
    for (int id = 46; id <= 56; ++id)
        set(id, offsetof(ECLRECORD, nVideoBitrate) + 4 * static_cast<std::size_t>(id - 46), 4);
    set(57, offsetof(ECLRECORD, szSystemPacketType), 16);
    set(58, offsetof(ECLRECORD, nPacketSize), 4);
    set(59, offsetof(ECLRECORD, nPacketsPerPack), 4);
    // 61..72: consecutive numbers from Packs Per Second.
    for (int id = 61; id <= 72; ++id)
        set(id, offsetof(ECLRECORD, nPacksPerSecond) + 4 * static_cast<std::size_t>(id - 61), 4);
    set(73, offsetof(ECLRECORD, szVideoAspectRatio), 16);
    set(74, offsetof(ECLRECORD, szAnalogCompType), 16);
    set(75, offsetof(ECLRECORD, nEnableVideoStabilizer), 4);
    set(76, offsetof(ECLRECORD, szTimeOn), 32);
    set(77, offsetof(ECLRECORD, szTimeOff), 32);
    set(78, offsetof(ECLRECORD, szElapsedScheduleTime), 16);
    // Six consecutive numbers starting at Auto Scene Detection: id 81 lies 4 * (81 - 79) = 8 bytes
    // after it.
    for (int id = 79; id <= 84; ++id)
        set(id, offsetof(ECLRECORD, nAutoSceneDetection) + 4 * static_cast<std::size_t>(id - 79), 4);
    set(85, offsetof(ECLRECORD, szSmpteMode), 16);
    set(86, offsetof(ECLRECORD, szEncodeMode), 16);
    // 87..99: consecutive numbers from MPEG2 Horizontal Resolution to the external filter delay.
    for (int id = 87; id <= 99; ++id)
        set(id, offsetof(ECLRECORD, nMpeg2HorizontalResolution) + 4 * static_cast<std::size_t>(id - 87), 4);
    set(100, offsetof(ECLRECORD, nMuxBitrateVariableVideo), 4);
    set(101, offsetof(ECLRECORD, nAudioBitrateVariableVideo), 4);
    set(102, offsetof(ECLRECORD, nCopyrightAudio), 4);
    set(103, offsetof(ECLRECORD, nCopyrightVideo), 4);
    set(104, offsetof(ECLRECORD, nAltDctCoefficientTable), 4);
    return t;
}

constexpr FieldTable kFields = MakeFieldTable();

// Spot checks that the consecutive runs land where the record has the fields.
static_assert(kFields.offset[25] == offsetof(ECLRECORD, nHue));
// The last id of the first run, 4 * (26 - 6) = 80 bytes after nPedestalR. A field added, removed
// or resized in between breaks the build here instead of shifting columns silently.
static_assert(kFields.offset[26] == offsetof(ECLRECORD, nSystemBitrate));
static_assert(kFields.offset[56] == offsetof(ECLRECORD, nCsps));
static_assert(kFields.offset[72] == offsetof(ECLRECORD, nWindowVertSize));
static_assert(kFields.offset[84] == offsetof(ECLRECORD, nVtrSeekAccuracy));
static_assert(kFields.offset[90] == offsetof(ECLRECORD, nInitialPaddingPackets));
static_assert(kFields.offset[91] == offsetof(ECLRECORD, nPatPmtInterval));
static_assert(kFields.offset[99] == offsetof(ECLRECORD, nExtFilterDelayComp));
// Ids 34 and 60 are gaps: they must stay without a field, and no run may spread over them.
static_assert(kFields.offset[34] == -1 && kFields.offset[60] == -1);

} // namespace

// An id that is out of range or has no field gives an empty EclField. Its zero size is what the
// packing functions test to skip it, so unknown ids in a layout do no harm.
EclField FieldForId(std::int32_t id)
{
    if (id < 0 || id > kMaxId || kFields.offset[id] < 0)
        return {};
    EclField field;
    field.offset = static_cast<std::size_t>(kFields.offset[id]);
    field.size = static_cast<std::size_t>(kFields.size[id]);
    // The text ids are listed here a second time, apart from the table of sizes. A new text column
    // must be added to both, or it is copied as plain bytes without any care for its terminator.
    field.text = (id <= 5) || id == 27 || id == 28 || id == 29 || id == 35 || id == 37 || id == 38
                 || id == 41 || id == 45 || id == 57 || id == 73 || id == 74 || id == 76 || id == 77
                 || id == 78 || id == 85 || id == 86;
    return field;
}

// Returns the position in the built-in order, so id 76 gives 1. The result is -1 for ids without
// an entry, even when they have a record field, such as 91.
int BuiltInIndexOf(std::int32_t id)
{
    for (int i = 0; i < kColumnCount; ++i)
        if (kBuiltInColumns[static_cast<std::size_t>(i)].id == id)
            return i;
    return -1;
}

// Adds up the record sizes of the ids: 0, 76 and 44 need 256 + 32 + 4 = 292 bytes. Unknown ids add
// nothing, which matches PackRecord skipping them.
std::size_t PackedRowSize(std::span<const std::int32_t> ids)
{
    std::size_t size = 0;
    for (std::int32_t id : ids)
        size += FieldForId(id).size;
    return size;
}

// The row must have room for PackedRowSize(ids) bytes; nothing here checks it. Fields follow each
// other without padding: ids 0, 44 and 4 start at 0, 256 and 260. A number may therefore lie at an
// unaligned address and has to be copied bytewise, not read through an integer pointer.
void PackRecord(const ECLRECORD& record, std::span<const std::int32_t> ids, unsigned char* row)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::size_t at = 0;
    for (std::int32_t id : ids) {
        const EclField f = FieldForId(id);
        // Skipped without moving on in the row; UnpackRecord does the same, so the later fields
        // stay aligned between the two.
        if (f.size == 0)
            continue;
        std::memcpy(row + at, bytes + f.offset, f.size);
        if (f.text)
            row[at + f.size - 1] = 0; // a record from a file may leave a text unterminated
        at += f.size;
    }
}

// Writes only the fields named in ids and leaves the rest of the record alone. The caller should
// therefore pass the row's existing record, so that fields without a column keep their values.
void UnpackRecord(const unsigned char* row, std::span<const std::int32_t> ids, ECLRECORD* record)
{
    auto* bytes = reinterpret_cast<unsigned char*>(record);
    std::size_t at = 0;
    for (std::int32_t id : ids) {
        const EclField f = FieldForId(id);
        if (f.size == 0)
            continue;
        if (f.text) {
            // A text whose characters are unchanged keeps its field's bytes as they were (what
            // follows the terminator, or an unterminated field from a file), so that an unedited
            // row reads back byte for byte.
            const char* cell = reinterpret_cast<const char*>(row + at);
            char* field = reinterpret_cast<char*>(bytes + f.offset);
            // The last byte of a cell is reserved for the terminator, so a cell holds at most size
            // - 1 characters. The record's field may be filled to its last byte, so its length is
            // measured over the full size.
            const std::size_t cellLength = strnlen(cell, f.size - 1);
            const std::size_t fieldLength = strnlen(field, f.size);
            // PackRecord cuts a completely filled field by one character to terminate it. A
            // 16-byte field without terminator thus comes back as 15 characters, and that pair of
            // lengths must count as unchanged, or the last character would be lost.
            const bool same = cellLength == fieldLength
                              || (fieldLength == f.size && cellLength == f.size - 1);
            if (!same || std::memcmp(cell, field, cellLength) != 0) {
                std::memcpy(field, cell, cellLength);
                // The cell length is at most size - 1, so at least one zero is written and the
                // text ends inside its field. "ABC" in a 16-byte field is 3 characters copied and
                // 13 bytes cleared, which also removes the rest of a longer old text.
                std::memset(field + cellLength, 0, f.size - cellLength);
            }
        } else {
            // Numbers have no spare bytes to preserve, so they are copied without comparing.
            std::memcpy(bytes + f.offset, row + at, f.size);
        }
        // Moves by the field's full size, however short the text, just as PackRecord does.
        at += f.size;
    }
}

} // namespace ecl
