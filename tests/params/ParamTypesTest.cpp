/*
 * Checks the types that translate between the text and numbers of a record, the indexes shown in
 * dialogs and the codes sent to the encoder, together with the window geometry, the schedule times
 * and the built-in record. Much of it is table-driven: a test lists inputs with expected results
 * and runs one loop over them, with a label that names the failing row. Tests that need a record
 * start from DefaultRecord, edit the fields in question and then hand the record to the type. The
 * schedule tests run under a fixed time zone.
 */
#include "ParamFakes.h"

#include "platform/win/ScriptedBoxes.h"
#include "src/params/AudioTypes.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/PidTypes.h"
#include "src/params/ScheduleTypes.h"
#include "src/params/SimpleTypes.h"
#include "src/params/StreamTypes.h"
#include "src/params/VideoInputTypes.h"
#include "src/params/WindowTypes.h"

#include <gtest/gtest.h>

#include <climits>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace {

template <typename T>
int IndexOf(std::string_view text)
{
    T type;
    return type.SetFromString(text);
}

struct TextCase {
    const char* type;
    std::function<int(std::string_view)> read;
    const char* text;
    int index;
};

TEST(ParamTypes, NameTextsReadExactlyWithEachTypesFallback)
{
    // Texts must match exactly, including case and spaces: 4dB gives 2 but 4 dB falls back to 0.
    // The fallback belongs to the type: many fall back to 0, while an empty aspect ratio gives 1.
    const TextCase cases[] = {
        {"audio mode", IndexOf<CAudioMode>, "Joint Stereo", 1},
        {"audio mode", IndexOf<CAudioMode>, "stereo", 0},
        {"sample rate", IndexOf<CAudioSampleRate>, "48 KHz", 2},
        {"sample rate", IndexOf<CAudioSampleRate>, "44 KHz", 1},
        {"sample rate", IndexOf<CAudioSampleRate>, "32 KHz", 0},
        {"attenuation", IndexOf<CAudioAttenuation>, "4dB", 2},
        {"attenuation", IndexOf<CAudioAttenuation>, "4 dB", 0},
        {"multiplexer", IndexOf<CMultiplexerType>, "Audio Only", 5},
        {"multiplexer", IndexOf<CMultiplexerType>, "Program", 0},
        {"multiplexer", IndexOf<CMultiplexerType>, "transport", 0},
        {"mpeg type", [](std::string_view t) { return CMpegType().SetFromString(t); }, "MPEG 2", 1},
        {"mpeg type", [](std::string_view t) { return CMpegType().SetFromString(t); }, "MPEG2", 0},
        {"bit-rate type", IndexOf<CVideoBitrateType>, "Variable Storage", 2},
        {"bit-rate type", IndexOf<CVideoBitrateType>, "Variable", 1},
        {"pack type", IndexOf<CSystemPackType>, "Variable", 1},
        {"pack type", IndexOf<CSystemPackType>, "", 0},
        {"video format", IndexOf<CVideoFormat>, "PAL-M", 3},
        {"aspect", IndexOf<CVideoAspectRatio>, "16:9", 2},
        {"aspect", IndexOf<CVideoAspectRatio>, "", 1},
        {"analog reference", IndexOf<CAnalogComponentType>, "714.3mV Ref", 2},
        {"analog reference", IndexOf<CAnalogComponentType>, "", 0},
        {"input", IndexOf<CInputSourceType>, "RGB", 5},
        {"smpte mode", IndexOf<CSmpteModeType>, "smpte 30", 0},
        {"smpte mode", IndexOf<CSmpteModeType>, "SMPTE 30 DROP", 2},
        {"encode mode", IndexOf<CEncodeModeType>, "", 0},
        {"encode mode", IndexOf<CEncodeModeType>, "VTR Only", 2},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.read(c.text), c.index) << c.type << " \"" << c.text << "\"";
}

TEST(ParamTypes, RecordValuesBecomeTheEncodersCodes)
{
    ECLRECORD r = DefaultRecord();
    // The code sent need not be the index or button shown. NTSC-Film is index 1 but shares button
    // 0 with NTSC, PAL-M is index 3 behind button 2, and a blank analog reference sends -1. An
    // MPEG-2 width outside the table, such as 480, reads as index 0, and Min Quant is held to 0 to
    // 10.
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::function<int()> code;
        int expected;
    } cases[] = {
        {"Program sends System's code", [&] { SetRecordText(r.szMultiplexer, "Program"); },
         [&] { return CMultiplexerType(&r).GetDriverCode(); }, 0},
        {"Transport", [&] { SetRecordText(r.szMultiplexer, "Transport"); },
         [&] { return CMultiplexerType(&r).GetDriverCode(); }, 5},
        {"Video CD", [&] { SetRecordText(r.szMultiplexer, "Video CD"); },
         [&] { return CMultiplexerType(&r).GetDriverCode(); }, 1},
        {"Variable rate", [&] { SetRecordText(r.szVideoBitrateType, "Variable"); },
         [&] { return CVideoBitrateType(&r).GetDriverCode(); }, 2},
        {"Variable Storage", [] {},
         [] { CVideoBitrateType type; type.SetFromString("Variable Storage"); return type.GetDriverCode(); }, 1},
        {"Component input", [&] { SetRecordText(r.szInputSelect, "Component"); },
         [&] { return CInputSourceType(&r).GetDriverCode(); }, 4},
        {"ITU R-601 input", [&] { SetRecordText(r.szInputSelect, "ITU R-601"); },
         [&] { return CInputSourceType(&r).GetDriverCode(); }, 2},
        {"blank reference", [&] { SetRecordText(r.szAnalogCompType, ""); },
         [&] { return CAnalogComponentType(&r).GetDriverCode(); }, -1},
        {"700 mV reference", [&] { SetRecordText(r.szAnalogCompType, "700.0mV Ref"); },
         [&] { return CAnalogComponentType(&r).GetDriverCode(); }, 0},
        {"sample rate 44 KHz", [&] { SetRecordText(r.szAudioSampleRate, "44 KHz"); },
         [&] { return CAudioSampleRate(&r).GetSampleRate(); }, 44100},
        {"sample rate 32 KHz", [&] { SetRecordText(r.szAudioSampleRate, "32 KHz"); },
         [&] { return CAudioSampleRate(&r).GetSampleRate(); }, 32000},
        {"NTSC-Film sends 1", [&] { SetRecordText(r.szVideoFormat, "NTSC-Film"); },
         [&] { return CVideoFormat(&r).GetIndex(); }, 1},
        {"NTSC-Film shows the NTSC button", [&] { SetRecordText(r.szVideoFormat, "NTSC-Film"); },
         [&] { return CVideoFormat().SetFromRecord(&r); }, 0},
        {"PAL-M button", [&] { SetRecordText(r.szVideoFormat, "PAL-M"); },
         [&] { int v = -1; CVideoFormat(&r).GetValue(&v); return v; }, 2},
        {"MPEG-2 width 480 is no table width", [&] { r.nMpeg2HorizontalResolution = 480; },
         [&] { return CMpeg2HorizontalResolutionType(&r).GetIndex(); }, 0},
        {"MPEG-2 width 320", [&] { r.nMpeg2HorizontalResolution = 320; },
         [&] { return CMpeg2HorizontalResolutionType(&r).GetIndex(); }, 4},
        {"Min Quant above 10", [&] { r.nMinQuant = 12; },
         [&] { return CAverageMinimumQuantization(&r).Value(); }, 10},
        {"Min Quant below 0", [&] { r.nMinQuant = -3; },
         [&] { return CAverageMinimumQuantization(&r).Value(); }, 0},
    };
    for (const Case& c : cases) {
        // A fresh record for each row keeps one row's edit from leaking into the next.
        r = DefaultRecord();
        c.edit();
        EXPECT_EQ(c.code(), c.expected) << c.what;
    }
}

TEST(ParamTypes, IndexesOutsideTheTablesNeverReadOutside)
{
    // SetValue takes the number by reference and writes the corrected value back, so both the
    // result and the variable are checked. A bad value becomes the type's default and not the
    // nearest limit: gain 11 gives 0, sample rate 3 gives 1, video bit rate 399 gives 1150000.
    int mode = 4;
    EXPECT_EQ(CAudioMode().SetValue(mode), 0);
    EXPECT_EQ(mode, 0);
    int rate = 3;
    CAudioSampleRate sampleRate;
    EXPECT_EQ(sampleRate.SetValue(rate), 1);
    EXPECT_EQ(rate, 1);
    EXPECT_EQ(sampleRate.GetText(), "44.1 KHz");
    int gain = 11;
    EXPECT_EQ(CAudioGain().SetValue(gain), 0);
    EXPECT_EQ(gain, 0);
    int video = 399;
    EXPECT_EQ(CVideoBitrate().SetValue(video), 1150000);

    // Stored unchecked, read checked.
    EXPECT_EQ(CMultiplexerType(99).GetText(), "System");
    EXPECT_EQ(CMultiplexerType(-1).GetDriverCode(), 0);
    CInputSourceType input;
    input.SetValue(9);
    EXPECT_EQ(input.GetDriverCode(), 0);
    EXPECT_EQ(input.GetText(), "Composite");
    CSmpteModeType smpte;
    smpte.SetValue(-3);
    EXPECT_EQ(smpte.GetText(), "SMPTE 25");
    EXPECT_EQ(smpte.GetTimeCodeMode(), 3);
    CVideoAspectRatio aspect;
    EXPECT_EQ(aspect.SetValue(5), 1);
    EXPECT_EQ(CVideoFormat(7).GetIndex(), 3);
}

TEST(ParamTypes, NamesWrittenBackFollowTheRecord)
{
    ECLRECORD r = DefaultRecord();
    // Index 0 has two names: Program when the record says MPEG 2, System when it says MPEG 1. The
    // video type must therefore be in the record before the multiplexer is written.
    SetRecordText(r.szVideoType, "MPEG 2");
    CMultiplexerType(0).WriteToRecord(&r);
    EXPECT_EQ(RecordText(r.szMultiplexer), "Program");
    SetRecordText(r.szVideoType, "MPEG 1");
    CMultiplexerType(0).WriteToRecord(&r);
    EXPECT_EQ(RecordText(r.szMultiplexer), "System");
    CMultiplexerType(3).WriteToRecord(&r);
    EXPECT_EQ(RecordText(r.szMultiplexer), "A/V Split");

    CVideoFormat format;
    format.SetFromButtonIndex(0);
    // Button 0 stands for both NTSC and NTSC-Film, and nDetelecine in the record decides which
    // name is written, so it has to be set before WriteToRecord.
    r.nDetelecine = 1;
    format.WriteToRecord(&r);
    EXPECT_EQ(RecordText(r.szVideoFormat), "NTSC-Film");
    r.nDetelecine = 0;
    format.WriteToRecord(&r);
    EXPECT_EQ(RecordText(r.szVideoFormat), "NTSC");
    // Buttons skip the index of NTSC-Film, so button 1 gives index 2; a button number outside the
    // group gives 0.
    EXPECT_EQ(format.SetFromButtonIndex(1), 2);
    EXPECT_EQ(format.SetFromButtonIndex(7), 0);

    CAnalogComponentType reference;
    EXPECT_EQ(reference.SetFromButtonIndex(1), 2);
    EXPECT_EQ(reference.SetFromButtonIndex(5), 0);
}

TEST(ParamTypes, AudioBitratesSnapToTheNearestLayerTwoRate)
{
    // The nearest rate wins and a tie goes up: 40000 lies midway between 32000 and 48000 and gives
    // 48000, while 39999 gives 32000. Values beyond either end take the end rate, and the two int
    // limits show that this holds even where a plain subtraction would overflow.
    const std::pair<int, int> cases[] = {
        {39999, 32000},   {40000, 48000},   {200000, 192000}, {208000, 224000}, {1000000, 384000},
        {-5, 32000},      {351999, 320000}, {352000, 384000}, {192000, 192000},
        {std::numeric_limits<int>::min(), 32000}, {std::numeric_limits<int>::max(), 384000},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(CAudioBitrate::Snap(in), out) << in;

    CAudioBitrate rate;
    // The leading number is read and the unit after it ignored; 224001 is then snapped.
    EXPECT_EQ(rate.SetFromString("224001 bit/s"), 224000);
    EXPECT_EQ(rate.SetValueGetText(33000), "32000");
    ECLRECORD r = DefaultRecord();
    r.nAudioBitrate = 50000;
    EXPECT_EQ(CAudioBitrate(&r).GetBitrate(), 48000);

    FakeCombo combo;
    combo.AddString("stale");
    CAudioBitrate::FillList(&combo);
    ASSERT_EQ(combo.entries.size(), 14u);
    EXPECT_EQ(combo.entries.front(), "32000");
    EXPECT_EQ(combo.entries.back(), "384000");
}

TEST(ParamTypes, ValidateShowsInvalidDataOnlyForAnExchangeOutOfRange)
{
    win::ScriptedBoxes boxes;
    CDataExchange exchange;
    // 10 is the highest gain accepted. Without an exchange there is nothing to fail, so even 11
    // passes in silence.
    CAudioGain().Validate(&exchange, 10);
    CAudioGain().Validate(nullptr, 11);
    EXPECT_FALSE(exchange.m_bFailed);
    EXPECT_TRUE(boxes.Boxes().empty());

    CAudioGain().Validate(&exchange, 11);
    EXPECT_TRUE(exchange.m_bFailed);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The value 11 is not valid");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Invalid Data");

    // Needs a fresh exchange because m_bFailed is already set on the first. An audio bit rate of
    // 12345 passes, as it can be snapped, whereas a video bit rate below 400 fails.
    CDataExchange snapped;
    CAudioBitrate().Validate(&snapped, 12345);
    CVideoBitrate().Validate(&snapped, 400);
    EXPECT_FALSE(snapped.m_bFailed);
    CVideoBitrate().Validate(&snapped, 399);
    EXPECT_TRUE(snapped.m_bFailed);
}

TEST(ParamTypes, GainTextHasItsUnit)
{
    CAudioGain gain;
    int value = -3;
    gain.SetValue(value);
    EXPECT_EQ(gain.GetText(), "-3 dB");
}

TEST(ParamTypes, PidsParseDecimalOrHexAndClamp)
{
    // PIDs are held to 16 to 8190. A lower-case 0x at the very start selects hex; 0X100 and a
    // leading space are read as decimal, stop at the x after 0 and end at 16. The 20-digit number
    // ends at the upper limit instead of wrapping round.
    struct Case {
        const char* text;
        int pid;
        const char* hex;
    } cases[] = {
        {"0x100", 256, "0x100"}, {"256", 256, "0x100"}, {"0X100", 16, "0x10"}, {"0x", 16, "0x10"},
        {"8191", 8190, "0x1ffe"}, {"0x1fff", 8190, "0x1ffe"}, {"15", 16, "0x10"}, {"-40", 16, "0x10"},
        {"0xFF", 255, "0xff"},   {"hello", 16, "0x10"},    {"99999999999999999999", 8190, "0x1ffe"},
        {" 0x20", 16, "0x10"},   {"0x -20", 16, "0x10"},
    };
    for (const Case& c : cases) {
        CVideoPid pid;
        EXPECT_EQ(pid.ParsePid(c.text), c.pid) << c.text;
        int value = 0;
        EXPECT_EQ(*pid.GetValue(&value), c.pid) << c.text;
        EXPECT_EQ(pid.FormatPidHex(c.text), c.hex) << c.text;
    }
}

TEST(ParamTypes, ColourWordsPackPedestalGainGammaLowByteFirst)
{
    ECLRECORD r = DefaultRecord();
    r.nPedestalR = 5;
    r.nGainR = -1;
    r.nGammaR = 2;
    r.nPedestalB = -128;
    r.nGainB = 127;
    r.nGammaB = 300; // cut to its low byte
    // Byte 0 is the pedestal, byte 1 the gain and byte 2 the gamma. For red that is 05, then -1 as
    // FF, then 02, giving 0x0002FF05. For blue, -128 is 80, 127 is 7F and 300, which is 0x12C,
    // leaves 2C.
    const CRgbColor colors(&r);
    EXPECT_EQ(static_cast<std::uint32_t>(colors.GetRed()), 0x0002FF05u);
    EXPECT_EQ(colors.GetGreen(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(colors.GetBlue()), 0x002C7F80u);
}

TEST(ParamTypes, ProductsAndMinimaStayInRange)
{
    ECLRECORD r = DefaultRecord();
    r.nPacketsPerPack = 4;
    r.nPacketSize = 2048;
    EXPECT_EQ(CPacketsPerPack::PackSize(&r), 8192);
    // Both factors are 2 to the power 20, so the product of 2 to the power 40 does not fit in 32
    // bits and is held at the limit; the negative product is held at the lower limit.
    r.nPacketsPerPack = 1 << 20;
    r.nPacketSize = 1 << 20;
    EXPECT_EQ(CPacketsPerPack::PackSize(&r), std::numeric_limits<std::int32_t>::max());
    r.nPacketsPerPack = -(1 << 20);
    EXPECT_EQ(CPacketsPerPack::PackSize(&r), std::numeric_limits<std::int32_t>::min());

    r.nAudioBitrate = 192000;
    // 1.019 has no exact binary form: the product falls just short of 195648.
    EXPECT_EQ(CMuxBitrateConstant::GetMinimum(&r), 195647);
    r.nAudioBitrate = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(CMuxBitrateConstant::GetMinimum(&r), std::numeric_limits<std::int32_t>::max());
}

struct GeometryCase {
    const char* format;
    const char* type;
    const char* aspect;
    int mpeg2Width;
    std::optional<std::int32_t> caps; // nothing: no encoder
    int maxWidth;
    int maxHeight;
};

TEST(WindowTypes, MaximaFollowFormatTypeAspectWidthAndBoard)
{
    constexpr std::int32_t kLarge = CAP_LARGE_MPEG2;
    // Apart from 1:1, PAL uses 288 or 576 lines and the other formats, even an unknown one such as
    // SECAM, 240 or 480. An aspect of 1:1 ignores the record's width: 640 by 480 for MPEG 2 on the
    // larger board, else 320 by 240. Width 352 gives 240 lines in NTSC MPEG 2, but 700, which is
    // no table width, falls back to 352 with 480 lines.
    const GeometryCase cases[] = {
        {"NTSC", "MPEG 1", "4:3", 352, kLarge, 352, 240},
        {"PAL", "MPEG 1", "4:3", 352, kLarge, 352, 288},
        {"PAL", "MPEG 2", "4:3", 720, kLarge, 720, 576},
        {"NTSC-Film", "MPEG 2", "4:3", 352, kLarge, 352, 240},
        {"NTSC", "MPEG 2", "4:3", 704, kLarge, 704, 480},
        {"PAL-M", "MPEG 2", "16:9", 544, kLarge, 544, 480},
        {"NTSC", "MPEG 2", "4:3", 700, kLarge, 352, 480},
        {"NTSC", "MPEG 2", "1:1", 352, kLarge, 640, 480},
        {"NTSC", "MPEG 2", "1:1", 352, 0, 320, 240},
        {"NTSC", "MPEG 2", "1:1", 352, std::nullopt, 640, 480},
        {"NTSC", "MPEG 1", "1:1", 352, kLarge, 320, 240},
        {"PAL", "MPEG 1", "1:1", 352, kLarge, 320, 240},
        {"SECAM", "MPEG 1", "4:3", 352, kLarge, 352, 240},
    };
    for (const GeometryCase& c : cases) {
        ECLRECORD r = DefaultRecord();
        SetRecordText(r.szVideoFormat, c.format);
        SetRecordText(r.szVideoType, c.type);
        SetRecordText(r.szVideoAspectRatio, c.aspect);
        r.nMpeg2HorizontalResolution = c.mpeg2Width;
        RecordingEncoder encoder;
        encoder.capabilities = c.caps;
        IEncoderControl* e = c.caps ? &encoder : nullptr;
        const std::string label = std::string(c.format) + " " + c.type + " " + c.aspect + " "
                                  + std::to_string(c.mpeg2Width);
        EXPECT_EQ(CWindowHorizontalSizeType().GetMaximum(&r, e), c.maxWidth) << label;
        EXPECT_EQ(CWindowVerticalSizeType().GetMaximum(&r, e), c.maxHeight) << label;
        // 64 is the smallest window side, so the largest offset is the maximum size less 64: 352
        // gives 288.
        EXPECT_EQ(CWindowHorizontalOffsetType().GetMaximum(&r, e), c.maxWidth - 64) << label;
        EXPECT_EQ(CWindowVerticalOffsetType().GetMaximum(&r, e), c.maxHeight - 64) << label;
    }
}

TEST(WindowTypes, RefusedCapabilityQueryCountsAsTheLargerBoard)
{
    ECLRECORD r = DefaultRecord();
    SetRecordText(r.szVideoType, "MPEG 2");
    SetRecordText(r.szVideoAspectRatio, "1:1");
    RecordingEncoder encoder;
    // The fake refuses and leaves a garbage answer behind, so the maximum must follow the result
    // code and not that value.
    encoder.capabilities = std::nullopt;
    EXPECT_EQ(CWindowDisplayType::MaximumWidth(&r, &encoder), 640);
}

// field picks the type whose Adjust runs. That value is kept where possible and its partner gives
// way: adjusting a size moves the offset, adjusting an offset shrinks the size.
struct AdjustCase {
    const char* what;
    int field; // 0 width, 1 horizontal offset, 2 height, 3 vertical offset
    int offset;
    int size;
    int expectedOffset;
    int expectedSize;
};

TEST(WindowTypes, AdjustKeepsTheWindowOnTheGridInsideThePicture)
{
    // NTSC, 4:3, MPEG 1: 352 by 240.
    const AdjustCase cases[] = {
        {"offset rounds up, is clamped, then pulled in", 0, 300, 100, 256, 96},
        {"too narrow", 0, 0, 8, 0, 64},
        {"too wide", 0, 0, 1000, 0, 352},
        {"negative offset", 1, -5, 128, 0, 128},
        {"offset 24 goes down", 1, 24, 128, 16, 128},
        {"offset 25 goes up", 1, 25, 128, 32, 128},
        {"offset pushes the width in", 1, 200, 300, 192, 160},
        {"height and its offset", 2, 100, 200, 48, 192},
        {"vertical offset clamps to 176", 3, 500, 64, 176, 64},
        // Values read from a file may lie anywhere in int's range.
        {"offset INT_MAX-3 clamps, then is pulled in", 0, INT_MAX - 3, 128, 224, 128},
        {"offset INT_MAX-3 on the offset's own adjust", 1, INT_MAX - 3, 64, 288, 64},
        {"offset INT_MIN", 1, INT_MIN, 128, 0, 128},
        {"width INT_MAX", 0, 0, INT_MAX, 0, 352},
        {"width INT_MIN", 0, 0, INT_MIN, 0, 64},
        {"height INT_MAX-3 and offset INT_MAX", 2, INT_MAX, INT_MAX - 3, 0, 240},
    };
    // In the first row, width 100 snaps to 96 and offset 300 to 304, which is clamped to 288; 288
    // + 96 exceeds 352, so the offset drops to 256. In the row where the offset pushes the width
    // in, 200 snaps to 192 and leaves 160 of the 352.
    for (const AdjustCase& c : cases) {
        ECLRECORD r = DefaultRecord();
        const bool horizontal = c.field < 2;
        (horizontal ? r.nWindowHorOffset : r.nWindowVertOffset) = c.offset;
        (horizontal ? r.nWindowHorzSize : r.nWindowVertSize) = c.size;
        switch (c.field) {
        case 0: CWindowHorizontalSizeType().Adjust(&r, nullptr); break;
        case 1: CWindowHorizontalOffsetType().Adjust(&r, nullptr); break;
        case 2: CWindowVerticalSizeType().Adjust(&r, nullptr); break;
        default: CWindowVerticalOffsetType().Adjust(&r, nullptr); break;
        }
        EXPECT_EQ(horizontal ? r.nWindowHorOffset : r.nWindowVertOffset, c.expectedOffset) << c.what;
        EXPECT_EQ(horizontal ? r.nWindowHorzSize : r.nWindowVertSize, c.expectedSize) << c.what;
    }
}

TEST(WindowTypes, GridRuleHoldsAcrossTheWholeRange)
{
    // Away from INT_MAX the table fits adding 7 and dividing by 16 with truncation toward zero: 8
    // gives 0, 9 gives 16, and -25 gives -18 / 16 = -1, so -16. A positive value midway goes down.
    // Near INT_MAX the next step up does not exist in int, so the result stays at the last
    // multiple of 16.
    const struct {
        int value, expected;
    } cases[] = {
        {0, 0}, {8, 0}, {9, 16}, {24, 16}, {25, 32}, {-5, 0}, {-9, 0}, {-25, -16},
        {INT_MAX - 3, INT_MAX / 16 * 16}, {INT_MAX, INT_MAX / 16 * 16},
        {INT_MAX / 16 * 16, INT_MAX / 16 * 16}, {INT_MIN, INT_MIN}, {INT_MIN + 9, INT_MIN + 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWindowDisplayType::SnapToGrid(c.value), c.expected) << c.value;
}

TEST(WindowTypes, SpinStepsBySixteenAndPullsThePartnerBack)
{
    // The picture is 352 wide. A step up from 320 goes to 336, so the delta of 1 is rewritten to
    // 16, and the offset of 100 is pulled back to 16 so that both still fit.
    FakeSpin width(64, 352, 320);
    FakeSpin offset(0, 288, 100);
    SpinDeltaNotification step{320, 1};
    CWindowDisplayType::OnSpinDeltaPos(&width, &offset, &step);
    EXPECT_EQ(step.iDelta, 16);
    EXPECT_EQ(offset.position, 352 - 336);

    // From 350 the next grid position is 352, a delta of 2; a width of 352 leaves no room for an
    // offset.
    SpinDeltaNotification atTop{350, 1};
    CWindowDisplayType::OnSpinDeltaPos(&width, &offset, &atTop);
    EXPECT_EQ(atTop.iDelta, 2);
    EXPECT_EQ(offset.position, 0); // never below its range

    SpinDeltaNotification down{70, -1};
    offset.position = 10;
    CWindowDisplayType::OnSpinDeltaPos(&width, &offset, &down);
    EXPECT_EQ(down.iDelta, -6);
    EXPECT_EQ(offset.position, 10);

    FakeSpin range(0, 0, 0);
    ECLRECORD r = DefaultRecord();
    CWindowHorizontalOffsetType().SetSpinRange(&r, &range, nullptr);
    EXPECT_EQ(range.lower, 0);
    EXPECT_EQ(range.upper, 288);
}

TEST(WindowTypes, WidthComboOffersTheWidthsOfTheAspect)
{
    ECLRECORD r = DefaultRecord();
    SetRecordText(r.szVideoType, "MPEG 2");
    CMpeg2HorizontalResolutionType width;

    FakeCombo combo;
    width.FillCombo(&r, &combo, nullptr);
    EXPECT_EQ(combo.entries, (std::vector<std::string>{"352", "704", "720"}));
    EXPECT_EQ(combo.selection, 0);
    combo.SetCurSel(2);
    width.FillCombo(&r, &combo, nullptr); // already holds them: left alone
    EXPECT_EQ(combo.resets, 1);
    EXPECT_EQ(combo.selection, 2);

    // An aspect of 1:1 allows one width, and FillCombo moves the type's own value to it: 640 on
    // the larger board or with no encoder, 320, which is index 4, on the smaller one.
    SetRecordText(r.szVideoAspectRatio, "1:1");
    width.FillCombo(&r, &combo, nullptr);
    EXPECT_EQ(combo.entries, (std::vector<std::string>{"640"}));
    EXPECT_EQ(width.GetWidth(), 640);

    RecordingEncoder small;
    small.capabilities = 0;
    width.FillCombo(&r, &combo, &small);
    EXPECT_EQ(combo.entries, (std::vector<std::string>{"320"}));
    EXPECT_EQ(width.GetIndex(), 4);

    SetRecordText(r.szVideoAspectRatio, "16:9");
    width.FillCombo(&r, &combo, nullptr);
    EXPECT_EQ(combo.entries, (std::vector<std::string>{"320"}));
    EXPECT_EQ(width.GetIndex(), 4);
}

// Schedule times are local; the zone is pinned so the texts are fixed.
class ScheduleTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        // Copied into a string because the setenv below may invalidate the pointer from getenv. An
        // unset TZ is remembered as nullopt, so TearDown removes it again instead of leaving it
        // empty.
        m_savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_savedZone)
            setenv("TZ", m_savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> m_savedZone;
};

TEST_F(ScheduleTypes, TextsClampAndRollOver)
{
    // Fields are clamped one by one, then the date rolls over: month 13 and day 45 become 12-31,
    // but day 30 is within 31, so 02-30 rolls to 03-02 in a 28-day February. Hour 24 rolls into
    // the next day. Years are held to 1970 to 2037, and the separators may be other characters.
    const std::pair<const char*, const char*> cases[] = {
        {"02-30-1999 10:00:00", "03-02-1999 10:00:00"},
        {"01-01-1969 00:00:00", "01-01-1970 00:00:00"},
        {"01-01-2040 00:00:00", "01-01-2037 00:00:00"},
        {"00-00-2000 12:00:00", "01-01-2000 12:00:00"},
        {"13-45-2000 12:00:00", "12-31-2000 12:00:00"},
        {"06-15-2001 24:00:00", "06-16-2001 00:00:00"},
        {"06/15/2001T07.08.09", "06-15-2001 07:08:09"},
        {"", "01-01-1970 00:00:00"},
        {"01-01-1970 -1:00:00", ""}, // before the epoch: the invalid value
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(CScheduleTimeType(in).GetText(), out) << in;
    EXPECT_EQ(CScheduleTimeType("01-01-1970 -1:00:00").GetTime(), CScheduleTimeType::kInvalid);
}

TEST_F(ScheduleTypes, PartsAndDaysInMonth)
{
    CScheduleTimeType time;
    time.SetFromParts("February", 29, 2000, "10:11:12");
    EXPECT_EQ(time.GetText(), "02-29-2000 10:11:12");
    EXPECT_EQ(time.GetDaysInMonth(), 29);
    std::string month;
    std::string clock;
    int day = 0;
    int year = 0;
    time.GetParts(month, day, year, clock);
    EXPECT_EQ(month, "February");
    EXPECT_EQ(day, 29);
    EXPECT_EQ(year, 2000);
    EXPECT_EQ(clock, "10:11:12");

    // A month name in the wrong case reads as January; day 0, year 1950 and the empty clock go to
    // their lowest values.
    time.SetFromParts("february", 0, 1950, "");
    EXPECT_EQ(time.GetText(), "01-01-1970 00:00:00");
    EXPECT_EQ(CScheduleTimeType("02-10-1999 00:00:00").GetDaysInMonth(), 28);
    EXPECT_EQ(CScheduleTimeType("04-10-1999 00:00:00").GetDaysInMonth(), 30);

    // The invalid time still answers with usable values, those of January 1970, so callers get no
    // empty month or zero day count.
    const CScheduleTimeType invalid("01-01-1970 -1:00:00");
    EXPECT_EQ(invalid.GetDaysInMonth(), 31);
    invalid.GetParts(month, day, year, clock);
    EXPECT_EQ(month, "January");
    EXPECT_EQ(year, 1970);
}

TEST_F(ScheduleTypes, ElapsedTimeIsDaysAndAClock)
{
    // Days are cut toward zero and a negative clock part gets 24 hours added. From 10:00 back to
    // 09:00 is -1 hour, so 0 days and 23:00:00; -49 hours is -2 days and -1 hour, shown as -2
    // 23:00:00.
    const CScheduleTimeType on("01-01-1999 10:00:00");
    const std::pair<const char*, const char*> cases[] = {
        {"01-02-1999 11:30:15", "1 01:30:15"},
        {"01-01-1999 09:00:00", "0 23:00:00"},
        {"01-01-1999 10:00:00", "0 00:00:00"},
        {"12-30-1998 09:00:00", "-2 23:00:00"},
    };
    for (auto [off, text] : cases)
        EXPECT_EQ(CScheduleDurationType(on.GetTime(), CScheduleTimeType(off).GetTime()).GetText(), text) << off;
}

TEST_F(ScheduleTypes, SmpteModesAndTimeCodeModes)
{
    // Modes 0 and 1 share the text SMPTE 30, so the text alone does not tell which mode it came
    // from. An unknown mode such as 9 reads as SMPTE 25.
    const std::pair<int, const char*> fromMode[] = {{0, "SMPTE 30"}, {1, "SMPTE 30"}, {2, "SMPTE 30 DROP"},
                                                    {3, "SMPTE 25"}, {9, "SMPTE 25"}};
    for (auto [mode, text] : fromMode) {
        CSmpteModeType smpte;
        smpte.SetFromTimeCodeMode(mode);
        EXPECT_EQ(smpte.GetText(), text) << mode;
    }
    const std::pair<int, int> toMode[] = {{0, 3}, {1, 1}, {2, 2}};
    for (auto [index, mode] : toMode) {
        CSmpteModeType smpte;
        smpte.SetValue(index);
        EXPECT_EQ(smpte.GetTimeCodeMode(), mode) << index;
    }
}

TEST(DefaultRecord, HoldsTheBuiltInValues)
{
    ECLRECORD r;
    // Fills the record with a non-zero pattern first, so a checked field that FillDefaultRecord
    // skips shows up as a wrong value.
    std::memset(&r, 0x5A, sizeof r);
    FillDefaultRecord(&r);
    EXPECT_EQ(RecordText(r.szClipName), "APPEND");
    EXPECT_EQ(RecordText(r.szMarkOut), "00:00:00:00");
    EXPECT_EQ(RecordText(r.szMultiplexer), "System");
    EXPECT_EQ(RecordText(r.szAnalogCompType), "714.3mV Ref");
    EXPECT_EQ(RecordText(r.szSmpteMode), "SMPTE 30");
    EXPECT_EQ(RecordText(r.szEncodeMode), "VTR Only");
    EXPECT_EQ(RecordText(r.szElapsedScheduleTime), "0 00:00:00");
    // 19 characters is the length of the MM-DD-YYYY HH:MM:SS form; on and off must be equal to
    // agree with the elapsed time of zero.
    EXPECT_EQ(RecordText(r.szTimeOn).size(), 19u);
    EXPECT_EQ(RecordText(r.szTimeOn), RecordText(r.szTimeOff));
    const std::pair<std::int32_t, std::int32_t> values[] = {
        {r.nSystemBitrate, 1360800}, {r.nSpareBitrate, 1150000}, {r.nGopSize, 15},
        {r.nReferenceDistance, 3},   {r.nIFrameDistance, 15},    {r.nPeakVideoBitrate, 8000000},
        {r.nVtrNumber, 1},           {r.nAudioLock, 1},          {r.nPacksPerSecond, 2},
        {r.nPidVideo, 27},           {r.nPidAudio, 28},          {r.nEnableVideoStabilizer, 1},
        {r.nAutoColorDetection, 1},  {r.nVtrSeekAccuracy, 1},    {r.nVbvInitial, 327680},
        {r.nPatPmtInterval, 30},     {r.nPesHeaders, 0},         {r.nSpareFlag, 1},
        {r.nExtFilterDelayComp, 30}, {r.nMuxBitrateVariableVideo, 5000000},
        {r.nAudioBitrateVariableVideo, 192000}, {r.nBrightness, 0}, {r.nAltDctCoefficientTable, 0},
    };
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(values[i].first, values[i].second) << "entry " << i;
    // Nothing of the old contents survives behind a text's terminator.
    EXPECT_EQ(r.szClipName[255], 0);
}

} // namespace
