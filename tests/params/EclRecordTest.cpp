/*
 * Checks the two static operations on ECLRECORD, CopyEncoderParams and ClipFieldsDiffer, field by
 * field, together with the helpers that read and write fixed-length texts. One table gives each
 * field's offset, size and group, and tests walk it to derive the expected result from the group
 * alone. The first test ties that table to the real layout, and the claims about whole groups rest
 * on it. Records are filled through raw bytes, so one loop can serve texts and integers alike.
 */
#include "src/params/EclRecord.h"
#include "src/params/RecordText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Tells which operation must take notice of a field: ClipFieldsDiffer compares the Clip fields,
// CopyEncoderParams copies the Encoder fields, and both must ignore the Neither fields. A row has
// one group, so the table cannot describe a field that is both compared and copied.
enum class Group { Clip, Encoder, Neither };

// The name only labels failure messages. Offset and size locate the bytes, and text selects string
// or integer handling in TaggedRecord and FieldValue.
struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;
    bool text;
    Group group;
};

// Array members are taken as texts and all others as integers. The helpers below move the latter
// as exactly four bytes, so a scalar member must have that width.
template <typename T>
constexpr bool IsText = std::is_array_v<T>;

// Layout and kind come from the struct itself, so resizing a text needs no edit here, while adding
// or reordering members does.
#define FIELD(member, group)                                                                  \
    Field{#member, offsetof(ECLRECORD, member), sizeof(ECLRECORD::member),                    \
          IsText<decltype(ECLRECORD::member)>, group}

// Every field of the record with its group.
const Field kFields[] = {
    FIELD(szClipName, Group::Clip),
    FIELD(szMarkIn, Group::Clip),
    FIELD(szMarkOut, Group::Clip),
    FIELD(szElapsedSmpte, Group::Clip),
    FIELD(szVtrName, Group::Clip),
    FIELD(szComments, Group::Clip),
    FIELD(nPedestalR, Group::Clip),
    FIELD(nPedestalG, Group::Clip),
    FIELD(nPedestalB, Group::Clip),
    FIELD(nGammaR, Group::Clip),
    FIELD(nGammaG, Group::Clip),
    FIELD(nGammaB, Group::Clip),
    FIELD(nGainR, Group::Clip),
    FIELD(nGainG, Group::Clip),
    FIELD(nGainB, Group::Clip),
    FIELD(nY, Group::Clip),
    FIELD(nU, Group::Clip),
    FIELD(nV, Group::Clip),
    FIELD(nHorFilter, Group::Clip),
    FIELD(nVertFilter, Group::Clip),
    FIELD(nForceIFrame, Group::Clip),
    FIELD(nForceSequenceHeader, Group::Clip),
    FIELD(nBrightness, Group::Clip),
    FIELD(nContrast, Group::Clip),
    FIELD(nSaturation, Group::Clip),
    FIELD(nHue, Group::Clip),
    FIELD(nSystemBitrate, Group::Encoder),
    FIELD(szMultiplexer, Group::Encoder),
    FIELD(szVideoType, Group::Encoder),
    FIELD(nSpareBitrate, Group::Encoder),
    FIELD(szVideoFormat, Group::Encoder),
    FIELD(nGopSize, Group::Encoder),
    FIELD(nReferenceDistance, Group::Encoder),
    FIELD(nIFrameDistance, Group::Encoder),
    FIELD(nVideoDelay, Group::Encoder),
    FIELD(szInputSelect, Group::Encoder),
    FIELD(nAudioBitrate, Group::Encoder),
    FIELD(szAudioSampleRate, Group::Encoder),
    FIELD(szAudioMode, Group::Encoder),
    FIELD(nAudioGainLeft, Group::Neither),
    FIELD(nAudioGainRight, Group::Neither),
    FIELD(szAudioAttenuation, Group::Encoder),
    FIELD(nDetelecine, Group::Encoder),
    FIELD(nAltNonIntraQuantMatrix, Group::Encoder),
    FIELD(nVtrNumber, Group::Neither),
    FIELD(szVideoBitrateType, Group::Encoder),
    FIELD(nVideoBitrate, Group::Encoder),
    FIELD(nPeakVideoBitrate, Group::Encoder),
    FIELD(nTargetVideoBitrate, Group::Encoder),
    FIELD(nMinQuant, Group::Encoder),
    FIELD(nScrStart, Group::Encoder),
    FIELD(nUseDropFrameTimecodes, Group::Encoder),
    FIELD(nSystemHeaderRate, Group::Encoder),
    FIELD(nAudioLock, Group::Encoder),
    FIELD(nVideoLock, Group::Encoder),
    FIELD(nOriginal, Group::Encoder),
    FIELD(nCsps, Group::Encoder),
    FIELD(szSystemPacketType, Group::Encoder),
    FIELD(nPacketSize, Group::Encoder),
    FIELD(nPacketsPerPack, Group::Encoder),
    FIELD(nPacksPerSecond, Group::Encoder),
    FIELD(nVideoPacketSize, Group::Encoder),
    FIELD(nAudioPacketSize, Group::Encoder),
    FIELD(nPidProgram, Group::Encoder),
    FIELD(nPidVideo, Group::Encoder),
    FIELD(nPidAudio, Group::Encoder),
    FIELD(nAllGopsClosed, Group::Encoder),
    FIELD(nSequenceHeaderInterval, Group::Encoder),
    FIELD(nWindowHorOffset, Group::Encoder),
    FIELD(nWindowVertOffset, Group::Encoder),
    FIELD(nWindowHorzSize, Group::Encoder),
    FIELD(nWindowVertSize, Group::Encoder),
    FIELD(szVideoAspectRatio, Group::Encoder),
    FIELD(szAnalogCompType, Group::Encoder),
    FIELD(nEnableVideoStabilizer, Group::Encoder),
    FIELD(szTimeOn, Group::Clip),
    FIELD(szTimeOff, Group::Clip),
    FIELD(szElapsedScheduleTime, Group::Clip),
    FIELD(nAutoSceneDetection, Group::Encoder),
    FIELD(nAutoColorDetection, Group::Encoder),
    FIELD(nRemoveSetupPedestal, Group::Encoder),
    FIELD(nVtrPreroll, Group::Clip),
    FIELD(nVtrPostroll, Group::Clip),
    FIELD(nVtrSeekAccuracy, Group::Clip),
    FIELD(szSmpteMode, Group::Encoder),
    FIELD(szEncodeMode, Group::Encoder),
    FIELD(nMpeg2HorizontalResolution, Group::Encoder),
    FIELD(nVbvSize, Group::Encoder),
    FIELD(nVbvInitial, Group::Encoder),
    FIELD(nInitialPaddingPackets, Group::Encoder),
    FIELD(nPatPmtInterval, Group::Encoder),
    FIELD(nPesHeaders, Group::Encoder),
    FIELD(nPesEveryPicture, Group::Encoder),
    FIELD(nPesEverySequence, Group::Encoder),
    FIELD(nPesPtsDts, Group::Encoder),
    FIELD(nPcrTimingEvenOnly, Group::Encoder),
    FIELD(nSpareFlag, Group::Encoder),
    FIELD(nAutoFadeDetection, Group::Encoder),
    FIELD(nExtFilterDelayComp, Group::Encoder),
    FIELD(nMuxBitrateVariableVideo, Group::Encoder),
    FIELD(nAudioBitrateVariableVideo, Group::Encoder),
    FIELD(nCopyrightVideo, Group::Encoder),
    FIELD(nCopyrightAudio, Group::Encoder),
    FIELD(nAltDctCoefficientTable, Group::Encoder),
};

#undef FIELD

// The language allows any object to be accessed as unsigned char, so fields can be written by
// offset without casting to their own types.
unsigned char* Bytes(ECLRECORD& record)
{
    return reinterpret_cast<unsigned char*>(&record);
}

// Fills the record with noise, so its texts may lack a terminator. A fixed seed repeats the same
// sequence on each run, and the cast keeps the low 8 bits of each draw.
ECLRECORD RandomRecord(unsigned seed)
{
    std::mt19937 random(seed);
    ECLRECORD record;
    for (std::size_t i = 0; i < sizeof record; ++i)
        Bytes(record)[i] = static_cast<unsigned char>(random());
    return record;
}

// A record whose every field holds a value derived from its offset and a tag.
ECLRECORD TaggedRecord(char tag)
{
    ECLRECORD record{};
    for (const Field& f : kFields) {
        unsigned char* at = Bytes(record) + f.offset;
        if (f.text) {
            // At offset 300 the tag 'S' gives "S300". The field needs room for the tag, the digits
            // and the terminator.
            const std::string text = std::string(1, tag) + std::to_string(f.offset);
            std::memcpy(at, text.c_str(), text.size() + 1);
        } else {
            // At offset 300 the tag 'S' (83) gives 3083 and 'D' (68) gives 3068. The tags differ
            // by 15 and the offset parts by multiples of ten, so a value from the wrong record or
            // the wrong field is noticed.
            const std::int32_t value = static_cast<std::int32_t>(f.offset) * 10 + tag;
            std::memcpy(at, &value, sizeof value);
        }
    }
    return record;
}

// Turns a field into a string for comparison. strnlen stops at the field's size, so an
// unterminated text yields its full length without running into the next field, and bytes behind a
// terminator are left out.
std::string FieldValue(const ECLRECORD& record, const Field& f)
{
    const char* at = reinterpret_cast<const char*>(&record) + f.offset;
    if (f.text)
        return std::string(at, strnlen(at, f.size));
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return std::to_string(value);
}

TEST(EclRecord, FieldTableCoversTheWholeRecord)
{
    // Each row must start where the one before ended, and the last must end at the record's size.
    // This shows that no member is missing, that the rows follow the declaration order and that
    // the struct has no padding.
    std::size_t next = 0;
    for (const Field& f : kFields) {
        EXPECT_EQ(f.offset, next) << f.name;
        next = f.offset + f.size;
    }
    EXPECT_EQ(next, sizeof(ECLRECORD));
}

TEST(EclRecord, CopyEncoderParamsCopiesExactlyTheEncoderGroup)
{
    // Different tags make each field differ between the two records, so an Encoder field left out
    // and any other field copied by mistake both fail.
    const ECLRECORD source = TaggedRecord('S');
    const ECLRECORD before = TaggedRecord('D');
    ECLRECORD destination = before;
    ECLRECORD::CopyEncoderParams(&source, &destination);
    for (const Field& f : kFields) {
        const ECLRECORD& expected = f.group == Group::Encoder ? source : before;
        EXPECT_EQ(FieldValue(destination, f), FieldValue(expected, f)) << f.name;
    }
}

TEST(EclRecord, ClipFieldsDifferSeesExactlyTheClipGroup)
{
    const ECLRECORD base = TaggedRecord('A');
    EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(&base, &base), 0);
    // One field changes at a time, so a result of 1 can only come from that field. Both argument
    // orders must agree.
    for (const Field& f : kFields) {
        ECLRECORD changed = base;
        // A leading 'A' (0x41) becomes '@' (0x40), so the text stays terminated and differs in
        // more than case.
        Bytes(changed)[f.offset] ^= 0x01;  // first character or lowest byte
        const int expected = f.group == Group::Clip ? 1 : 0;
        EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(&base, &changed), expected) << f.name;
        EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(&changed, &base), expected) << f.name;
    }
}

TEST(EclRecord, ClipTextsCompareAsStringsAndCaseSensitively)
{
    ECLRECORD a = TaggedRecord('A');
    ECLRECORD b = a;
    SetRecordText(a.szClipName, "Clip");
    SetRecordText(b.szClipName, "clip");
    EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(&a, &b), 1);

    // Bytes behind the terminator are not part of the text.
    b = a;
    // The tagged text is an 'A' and a few digits, so index 10 lies behind its terminator.
    a.szMarkIn[10] = 'x';
    b.szMarkIn[10] = 'y';
    EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(&a, &b), 0);
}

TEST(EclRecord, UnterminatedTextsStayInsideTheirFields)
{
    ECLRECORD a = TaggedRecord('A');
    ECLRECORD b = a;
    // Equal unterminated clip texts, followed by an encoder field that differs.
    std::memset(a.szElapsedScheduleTime, 'T', sizeof a.szElapsedScheduleTime);
    std::memset(b.szElapsedScheduleTime, 'T', sizeof b.szElapsedScheduleTime);
    a.nAutoSceneDetection = 0;
    // 0x54 is 'T'. On a little-endian machine, a comparison running past the text would meet 0 in
    // one record and 'T' in the other and report a false difference.
    b.nAutoSceneDetection = 0x54;
    EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(&a, &b), 0);
    // No terminator comes before index 15, so the comparison must reach that far.
    b.szElapsedScheduleTime[15] = 'U';
    EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(&a, &b), 1);

    // An unterminated encoder text followed by a field of neither group.
    ECLRECORD source = TaggedRecord('S');
    std::memset(source.szAudioMode, 'M', sizeof source.szAudioMode);
    // Four more 'M' bytes follow the text directly, so reading past its end would find no
    // terminator there either.
    source.nAudioGainLeft = 0x4D4D4D4D;
    ECLRECORD destination = TaggedRecord('D');
    const std::int32_t gain = destination.nAudioGainLeft;
    ECLRECORD::CopyEncoderParams(&source, &destination);
    // The copy gives up the sixteenth character for a terminator, so the destination is terminated
    // even where the source is not.
    EXPECT_EQ(RecordText(destination.szAudioMode), std::string(15, 'M'));
    EXPECT_EQ(destination.szAudioMode[15], '\0');
    EXPECT_EQ(destination.nAudioGainLeft, gain);
}

TEST(EclRecord, CopiedTextsAreZeroFilled)
{
    ECLRECORD source = RandomRecord(1);
    SetRecordText(source.szMultiplexer, "Program");
    // The destination starts as noise, so a copy that stopped at the terminator would leave random
    // bytes behind it.
    ECLRECORD destination = RandomRecord(2);
    ECLRECORD::CopyEncoderParams(&source, &destination);
    EXPECT_EQ(RecordText(destination.szMultiplexer), "Program");
    // "Program" has 7 characters, so index 7 is its terminator and the rest is fill.
    for (std::size_t i = 7; i < sizeof destination.szMultiplexer; ++i)
        EXPECT_EQ(destination.szMultiplexer[i], '\0') << i;
}

// With either pointer null, the copy does nothing and the comparison reports a difference.
TEST(EclRecord, MissingRecords)
{
    ECLRECORD record = TaggedRecord('A');
    const ECLRECORD before = record;
    ECLRECORD::CopyEncoderParams(nullptr, &record);
    ECLRECORD::CopyEncoderParams(&before, nullptr);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(nullptr, &record), 1);
    EXPECT_EQ(ECLRECORD::ClipFieldsDiffer(&record, nullptr), 1);
}

TEST(RecordText, ReadsAndWritesWithinTheField)
{
    char field[8];
    // Without a terminator in the array, the read has to stop at its size of 8.
    std::memset(field, '#', sizeof field);
    EXPECT_EQ(RecordText(field), "########");

    // Of these 11 characters, 7 fit in front of the terminator.
    SetRecordText(field, "APPEND-CLIP");
    EXPECT_EQ(RecordText(field), "APPEND-");
    EXPECT_EQ(field[7], '\0');

    // The shorter text must also clear what the previous write left from index 2 onwards.
    SetRecordText(field, "ab");
    EXPECT_EQ(RecordText(field), "ab");
    for (std::size_t i = 2; i < sizeof field; ++i)
        EXPECT_EQ(field[i], '\0') << i;

    SetRecordText(field, "");
    EXPECT_EQ(RecordText(field), "");

    EXPECT_TRUE(RecordTextEqualsNoCase("append", "APPEND"));
    EXPECT_TRUE(RecordTextEqualsNoCase("ApPeNd", "APPEND"));
    // Case is ignored but length is not: one character more or less makes the texts unequal.
    EXPECT_FALSE(RecordTextEqualsNoCase("APPENDS", "APPEND"));
    EXPECT_FALSE(RecordTextEqualsNoCase("APPEN", "APPEND"));
}

} // namespace
