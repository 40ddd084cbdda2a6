/*
 * Checks how CEclRecordCheck::Reconcile repairs an encoder settings record after an operator
 * changes a field. A test builds a previous record from DefaultRecord, copies it, edits the copy
 * and passes both, so the difference between the two tells the check which field moved. The check
 * then clamps that field and adjusts the fields depending on it, in the edited record. Table tests
 * run through RunChecks with no encoder or deck list; the fixture tests supply a recording encoder
 * whose answers, refusals and call order decide which bit rates end up in the record.
 */
#include "ParamFakes.h"

#include "src/params/EclRecordCheck.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/SimpleTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using Edit = std::function<void(ECLRECORD&)>;
using Check = std::function<void(const ECLRECORD&, const std::string&)>;

// One table row. Setup that belongs to the starting state must go in before, not edit: anything in
// edit counts as a change and can trigger a cascade of its own.
struct CheckCase {
    const char* what;
    Edit before; // applied to both records
    Edit edit;   // the operator's edit
    Check expect;
};

// The copy is taken after before has run, so the two records differ by the edit alone. Reconcile
// must return 1 even when it has to correct the value; a different result is reported under the
// row's name and the record is still returned for its own checks.
ECLRECORD Reconciled(const CheckCase& c, IEncoderControl* encoder = nullptr, IVtrNodeList* link = nullptr)
{
    ECLRECORD previous = DefaultRecord();
    c.before(previous);
    ECLRECORD edited = previous;
    c.edit(edited);
    EXPECT_EQ(CEclRecordCheck().Reconcile(&edited, &previous, encoder, link), 1) << c.what;
    return edited;
}

// Rows are independent because Reconciled starts each from a fresh default record. The checks use
// EXPECT, so a failing row does not stop the later ones.
void RunChecks(const std::vector<CheckCase>& cases)
{
    for (const CheckCase& c : cases)
        c.expect(Reconciled(c), c.what);
}

// A do-nothing callable rather than an empty std::function, because Reconciled calls before
// unconditionally and calling an empty one throws std::bad_function_call.
const Edit kNone = [](ECLRECORD&) {};

Edit Gop(int gop, int iframe, int reference)
{
    // Captures by value, since the returned function runs long after these parameters are gone.
    return [=](ECLRECORD& r) {
        r.nGopSize = gop;
        r.nIFrameDistance = iframe;
        r.nReferenceDistance = reference;
    };
}

Check ExpectGop(int gop, int iframe, int reference)
{
    return [=](const ECLRECORD& r, const std::string& what) {
        EXPECT_EQ(r.nGopSize, gop) << what;
        EXPECT_EQ(r.nIFrameDistance, iframe) << what;
        EXPECT_EQ(r.nReferenceDistance, reference) << what;
    };
}

// The GOP size must stay a multiple of the I-frame distance, and that a multiple of the reference
// distance. Going from 15/15/3 to GOP 16, neither 15 nor 3 divides 16, so the result is 16/16/1.
// An edit lower down pulls the upper numbers along: reference 2 does not divide 15, giving 2/2/2.
// With GOP 4000 the size is cut to 3000; 15 divides that and stays, but 7 does not, so the
// distance becomes 3000, is cut to 999, and the GOP follows to 999. Zero distances must not be
// used as divisors.
TEST(RecordCheck, GopNumbersStayDivisible)
{
    RunChecks({
        {"GOP 15 to 16", Gop(15, 15, 3), [](ECLRECORD& r) { r.nGopSize = 16; }, ExpectGop(16, 16, 1)},
        {"I-frame 12 to 5", Gop(12, 12, 3), [](ECLRECORD& r) { r.nIFrameDistance = 5; }, ExpectGop(5, 5, 1)},
        {"reference 3 to 2", Gop(15, 15, 3), [](ECLRECORD& r) { r.nReferenceDistance = 2; }, ExpectGop(2, 2, 2)},
        // The I-frame distance that step takes is then held to its own maximum.
        {"GOP 4000 clamps", Gop(15, 7, 1), [](ECLRECORD& r) { r.nGopSize = 4000; }, ExpectGop(999, 999, 1)},
        {"GOP 4000 clamps, divisor kept", Gop(15, 15, 3), [](ECLRECORD& r) { r.nGopSize = 4000; },
         ExpectGop(3000, 15, 3)},
        {"I-frame 1200 clamps", Gop(15, 15, 3), [](ECLRECORD& r) { r.nIFrameDistance = 1200; },
         ExpectGop(999, 999, 3)},
        {"I-frame distance 0 from a file", Gop(15, 0, 3), [](ECLRECORD& r) { r.nGopSize = 12; },
         ExpectGop(12, 12, 3)},
        {"reference distance 0 from a file", Gop(15, 15, 0), [](ECLRECORD& r) { r.nGopSize = 14; },
         ExpectGop(14, 14, 1)},
        {"I-frame edited to 0", Gop(15, 15, 3), [](ECLRECORD& r) { r.nIFrameDistance = 0; }, ExpectGop(0, 0, 3)},
        {"reference edited to 0", Gop(15, 15, 3), [](ECLRECORD& r) { r.nReferenceDistance = 0; },
         ExpectGop(15, 15, 1)},
    });
}

// The member pointer type fits 16-byte text fields alone, so the longer szClipName cannot be
// passed here. The lambda keeps the text pointer, not a copy, so pass a string literal or
// something else that outlives the table.
Check ExpectText(char (ECLRECORD::*field)[16], const char* text)
{
    return [=](const ECLRECORD& r, const std::string& what) { EXPECT_EQ(RecordText(r.*field), text) << what; };
}

// Joins several checks into one so that a row can test a whole cascade. The vector is copied into
// the lambda, and a failed check does not prevent the ones after it.
Check All(std::vector<Check> checks)
{
    return [=](const ECLRECORD& r, const std::string& what) {
        for (const Check& c : checks)
            c(r, what);
    };
}

Check ExpectInt(std::int32_t ECLRECORD::*field, int value)
{
    return [=](const ECLRECORD& r, const std::string& what) { EXPECT_EQ(r.*field, value) << what; };
}

// Like ExpectText, this holds on to the pointer it is given, so the text must still exist when the
// row runs.
Edit SetText(char (ECLRECORD::*field)[16], const char* text)
{
    return [=](ECLRECORD& r) { SetRecordText(r.*field, text); };
}

// Changing one of these fields drags others with it. The starting values are set away from the
// expected results where a reset is being tested, since a field already at its target would pass
// without the cascade running.
TEST(RecordCheck, FormatTypeAspectAndModeCascades)
{
    // Four values that a format change may reset. PAL puts them back to 4:3, offset 0, width 352
    // and detelecine 0, while NTSC-Film keeps the aspect ratio and detelecine but still sets the
    // width to 320.
    const Edit squareWindow = [](ECLRECORD& r) {
        SetRecordText(r.szVideoAspectRatio, "1:1");
        r.nWindowHorOffset = 32;
        r.nWindowHorzSize = 128;
        r.nDetelecine = 1;
    };
    RunChecks({
        {"to PAL", squareWindow, SetText(&ECLRECORD::szVideoFormat, "PAL"),
         All({ExpectGop(12, 12, 3), ExpectText(&ECLRECORD::szSmpteMode, "SMPTE 25"),
              ExpectText(&ECLRECORD::szAnalogCompType, "700.0mV Ref"),
              ExpectText(&ECLRECORD::szVideoAspectRatio, "4:3"), ExpectInt(&ECLRECORD::nRemoveSetupPedestal, 0),
              ExpectInt(&ECLRECORD::nDetelecine, 0), ExpectInt(&ECLRECORD::nUseDropFrameTimecodes, 0),
              ExpectInt(&ECLRECORD::nWindowHorOffset, 0), ExpectInt(&ECLRECORD::nWindowHorzSize, 352),
              ExpectInt(&ECLRECORD::nWindowVertSize, 288)})},
        {"to PAL-M", kNone, SetText(&ECLRECORD::szVideoFormat, "PAL-M"),
         All({ExpectGop(15, 15, 3), ExpectText(&ECLRECORD::szSmpteMode, "SMPTE 25"),
              ExpectText(&ECLRECORD::szAnalogCompType, "714.3mV Ref"),
              ExpectInt(&ECLRECORD::nRemoveSetupPedestal, 1)})},
        {"to NTSC-Film keeps detelecine and aspect", squareWindow, SetText(&ECLRECORD::szVideoFormat, "NTSC-Film"),
         All({ExpectGop(12, 12, 3), ExpectText(&ECLRECORD::szSmpteMode, "SMPTE 30"),
              ExpectInt(&ECLRECORD::nDetelecine, 1), ExpectText(&ECLRECORD::szVideoAspectRatio, "1:1"),
              ExpectInt(&ECLRECORD::nWindowHorzSize, 320)})},
        {"System to MPEG 2", kNone, SetText(&ECLRECORD::szVideoType, "MPEG 2"),
         All({ExpectText(&ECLRECORD::szMultiplexer, "Program"), ExpectInt(&ECLRECORD::nVbvSize, 1835008),
              ExpectInt(&ECLRECORD::nVbvInitial, 1835008), ExpectInt(&ECLRECORD::nWindowVertSize, 480),
              ExpectInt(&ECLRECORD::nWindowHorzSize, 352)})},
        {"Program back to MPEG 1",
         [](ECLRECORD& r) {
             // The start needs settings that the step back to MPEG 1 must undo: Program becomes
             // System, Variable becomes Constant and the sequence header interval of 4 returns to
             // 1.
             SetRecordText(r.szVideoType, "MPEG 2");
             SetRecordText(r.szMultiplexer, "Program");
             SetRecordText(r.szVideoBitrateType, "Variable");
             r.nSequenceHeaderInterval = 4;
         },
         SetText(&ECLRECORD::szVideoType, "MPEG 1"),
         All({ExpectText(&ECLRECORD::szMultiplexer, "System"), ExpectText(&ECLRECORD::szVideoBitrateType, "Constant"),
              ExpectInt(&ECLRECORD::nVbvSize, 327680), ExpectInt(&ECLRECORD::nVbvInitial, 327680),
              ExpectInt(&ECLRECORD::nSequenceHeaderInterval, 1), ExpectInt(&ECLRECORD::nWindowVertSize, 240)})},
        {"aspect to 4:3 with width 640",
         [](ECLRECORD& r) {
             // Width 640 does not survive the move to 4:3 and falls back to 352, whereas 704 in
             // the next row is kept.
             SetRecordText(r.szVideoAspectRatio, "1:1");
             r.nMpeg2HorizontalResolution = 640;
         },
         SetText(&ECLRECORD::szVideoAspectRatio, "4:3"), ExpectInt(&ECLRECORD::nMpeg2HorizontalResolution, 352)},
        {"aspect to 4:3 with width 704",
         [](ECLRECORD& r) {
             SetRecordText(r.szVideoAspectRatio, "16:9");
             r.nMpeg2HorizontalResolution = 704;
         },
         SetText(&ECLRECORD::szVideoAspectRatio, "4:3"), ExpectInt(&ECLRECORD::nMpeg2HorizontalResolution, 704)},
        {"MPEG-2 width resets the window",
         [](ECLRECORD& r) {
             SetRecordText(r.szVideoType, "MPEG 2");
             // A nonzero offset shows that a new width resets the window's position as well as its
             // size: 48 becomes 0 and the window width follows to 720.
             r.nWindowVertOffset = 48;
         },
         [](ECLRECORD& r) { r.nMpeg2HorizontalResolution = 720; },
         All({ExpectInt(&ECLRECORD::nWindowHorzSize, 720), ExpectInt(&ECLRECORD::nWindowVertOffset, 0)})},
        {"SMPTE 25", kNone, SetText(&ECLRECORD::szSmpteMode, "SMPTE 25"),
         All({ExpectText(&ECLRECORD::szVideoFormat, "PAL"), ExpectInt(&ECLRECORD::nUseDropFrameTimecodes, 0),
              ExpectInt(&ECLRECORD::nRemoveSetupPedestal, 0)})},
        {"SMPTE 30 DROP", [](ECLRECORD& r) { SetRecordText(r.szSmpteMode, "SMPTE 25"); },
         SetText(&ECLRECORD::szSmpteMode, "SMPTE 30 DROP"),
         All({ExpectText(&ECLRECORD::szVideoFormat, "NTSC"), ExpectInt(&ECLRECORD::nUseDropFrameTimecodes, 1),
              ExpectInt(&ECLRECORD::nRemoveSetupPedestal, 1)})},
        {"detelecine on", kNone, [](ECLRECORD& r) { r.nDetelecine = 1; },
         All({ExpectText(&ECLRECORD::szVideoFormat, "NTSC-Film"), ExpectGop(12, 12, 3)})},
        {"detelecine off", [](ECLRECORD& r) { r.nDetelecine = 1; }, [](ECLRECORD& r) { r.nDetelecine = 0; },
         All({ExpectText(&ECLRECORD::szVideoFormat, "NTSC"), ExpectGop(15, 15, 3)})},
        {"drop frame on", kNone, [](ECLRECORD& r) { r.nUseDropFrameTimecodes = 1; },
         ExpectText(&ECLRECORD::szSmpteMode, "SMPTE 30 DROP")},
        {"drop frame off", [](ECLRECORD& r) { SetRecordText(r.szSmpteMode, "SMPTE 25"); r.nUseDropFrameTimecodes = 1; },
         [](ECLRECORD& r) { r.nUseDropFrameTimecodes = 0; }, ExpectText(&ECLRECORD::szSmpteMode, "SMPTE 30")},
        {"two fields: only the first in order", kNone,
         [](ECLRECORD& r) {
             // Format and multiplexer both differ here, but one cascade runs per call. The PAL GOP
             // of 12/12/3 appears, while the system rate stays at 1360800 instead of taking the
             // 1410000 that a move to Transport gives.
             SetRecordText(r.szVideoFormat, "PAL");
             SetRecordText(r.szMultiplexer, "Transport");
         },
         All({ExpectGop(12, 12, 3), ExpectInt(&ECLRECORD::nSystemBitrate, 1360800)})},
    });
}

// With no encoder to ask, a multiplexer change takes fixed rates. The video rate depends on the
// video type: MPEG 2 to Transport keeps 4000000, but MPEG 1 to A/V Split replaces 3000000 with
// 1150000. A move to Program leaves the system rate alone, shown by the odd value 1 surviving.
TEST(RecordCheck, MultiplexerChangeWithoutEncoderTakesTheDefaults)
{
    const Edit mpeg2Program = [](ECLRECORD& r) {
        SetRecordText(r.szVideoType, "MPEG 2");
        SetRecordText(r.szMultiplexer, "Program");
        r.nVideoBitrate = 4000000;
        // Cleared so that the 1150000 expected after the move to Transport can only come from the
        // cascade.
        r.nSpareBitrate = 0;
    };
    RunChecks({
        {"MPEG 2 to Transport keeps its video rate", mpeg2Program, SetText(&ECLRECORD::szMultiplexer, "Transport"),
         All({ExpectInt(&ECLRECORD::nSystemBitrate, 1410000), ExpectInt(&ECLRECORD::nAudioBitrate, 192000),
              ExpectInt(&ECLRECORD::nVideoBitrate, 4000000), ExpectInt(&ECLRECORD::nSpareBitrate, 1150000)})},
        {"to Video CD forces MPEG 1", mpeg2Program, SetText(&ECLRECORD::szMultiplexer, "Video CD"),
         All({ExpectText(&ECLRECORD::szVideoType, "MPEG 1"), ExpectText(&ECLRECORD::szVideoBitrateType, "Constant"),
              ExpectInt(&ECLRECORD::nSystemBitrate, 1411200), ExpectInt(&ECLRECORD::nAudioBitrate, 224000),
              ExpectInt(&ECLRECORD::nVideoBitrate, 1151600)})},
        {"MPEG 1 to A/V Split", [](ECLRECORD& r) { r.nVideoBitrate = 3000000; },
         SetText(&ECLRECORD::szMultiplexer, "A/V Split"),
         All({ExpectInt(&ECLRECORD::nSystemBitrate, 1342000), ExpectInt(&ECLRECORD::nVideoBitrate, 1150000)})},
        {"to Program changes nothing", [](ECLRECORD& r) { r.nSystemBitrate = 1; },
         SetText(&ECLRECORD::szMultiplexer, "Program"), ExpectInt(&ECLRECORD::nSystemBitrate, 1)},
    });
}

// Pairs a typed value with the limit it is pulled to. Limits can depend on the rest of the record:
// the window width stops at 352 here, yet reaches 720 in the MPEG 2 width case above. The lower
// limit for the peak rate, 1150000, equals the default record's video rate.
TEST(RecordCheck, ClampsTheChangedField)
{
    struct Clamp {
        std::int32_t ECLRECORD::*field;
        int typed;
        int kept;
    } cases[] = {
        {&ECLRECORD::nVtrPreroll, 12000, 9999},       {&ECLRECORD::nVtrSeekAccuracy, 20, 10},
        {&ECLRECORD::nPacketSize, 100, 1024},         {&ECLRECORD::nPacketsPerPack, 40, 32},
        {&ECLRECORD::nPacksPerSecond, 1, 2},          {&ECLRECORD::nVideoPacketSize, 20000, 16384},
        {&ECLRECORD::nPedestalR, 200, 127},           {&ECLRECORD::nHue, -300, -128},
        {&ECLRECORD::nHorFilter, 9, 6},               {&ECLRECORD::nVertFilter, -1, 0},
        {&ECLRECORD::nAudioGainLeft, -20, -10},       {&ECLRECORD::nVbvInitial, 1000000, 999999},
        {&ECLRECORD::nInitialPaddingPackets, -4, 0},  {&ECLRECORD::nWindowHorzSize, 1000, 352},
        {&ECLRECORD::nVideoBitrate, 20000000, 15000000}, {&ECLRECORD::nVideoBitrate, 100, 400},
        {&ECLRECORD::nSystemBitrate, 100, 195647},    {&ECLRECORD::nSystemBitrate, 20000000, 15000000},
        {&ECLRECORD::nPeakVideoBitrate, 900000, 1150000}, {&ECLRECORD::nPeakVideoBitrate, 16000000, 15000000},
    };
    for (const Clamp& c : cases) {
        ECLRECORD previous = DefaultRecord();
        ECLRECORD edited = previous;
        // The dot in c.field binds tighter than .*, so this selects the member of edited that the
        // row's pointer names.
        edited.*c.field = c.typed;
        CEclRecordCheck().Reconcile(&edited, &previous, nullptr, nullptr);
        EXPECT_EQ(edited.*c.field, c.kept) << "typed " << c.typed;
    }
}

// The direction of the edit matters. With decks 3 and 7, going from 3 to 4 moves up to 7, and from
// 7 to 6 moves down to 3. With no deck further that way, as in 7 to 8, the old number stays. An
// empty list gives 1, while a null list just limits the number to 1 through 31.
TEST(RecordCheck, DeckNumberSnapsToADeck)
{
    FakeVtrNodes decks({3, 7});
    FakeVtrNodes none({});
    struct Case {
        int from;
        int to;
        IVtrNodeList* link;
        int expected;
    } cases[] = {
        {3, 4, &decks, 7}, {7, 6, &decks, 3}, {7, 8, &decks, 7}, {3, 2, &decks, 3},
        {3, 7, &decks, 7}, {5, 6, &none, 1},  {5, 40, nullptr, 31}, {5, 0, nullptr, 1},
    };
    for (const Case& c : cases) {
        ECLRECORD previous = DefaultRecord();
        previous.nVtrNumber = c.from;
        ECLRECORD edited = previous;
        edited.nVtrNumber = c.to;
        CEclRecordCheck().Reconcile(&edited, &previous, nullptr, c.link);
        EXPECT_EQ(edited.nVtrNumber, c.expected) << c.from << " to " << c.to;
        // SnapToVtrNode takes the new number first and the old one second; swapping them would
        // reverse the direction of the search.
        EXPECT_EQ(CVtrNumber::SnapToVtrNode(c.to, c.from, c.link), c.expected) << c.from << " to " << c.to;
    }
}

// A rejected name is replaced by the previous one. A bare name without a folder is accepted as it
// is; a name with a folder needs that folder to exist and something after the last separator, so
// the temporary folder followed by a slash is refused.
TEST(RecordCheck, ClipNamesNeedAWritableFolder)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The folder is what has to exist; the test creates no file called clip.
    const std::string existing = (folder / "clip").string();
    const std::pair<std::string, std::string> cases[] = {
        {"", "Before"},
        {"NoFolder", "NoFolder"},
        {"/no/such/folder/clip", "Before"},
        {folder.string() + "/", "Before"},
        {existing, existing},
        {"C:\\Video\\clip", "Before"},
    };
    for (const auto& [typed, kept] : cases) {
        ECLRECORD previous = DefaultRecord();
        SetRecordText(previous.szClipName, "Before");
        ECLRECORD edited = previous;
        SetRecordText(edited.szClipName, typed);
        CEclRecordCheck().Reconcile(&edited, &previous, nullptr, nullptr);
        EXPECT_EQ(RecordText(edited.szClipName), kept) << typed;
    }

    // A name that fills its field without a terminator is cut to what it holds.
    ECLRECORD previous = DefaultRecord();
    ECLRECORD edited = previous;
    // Overwrites the terminator too. The text has no folder part, so the folder rule does not
    // reject it, and 255 characters remain, leaving room for a terminating zero.
    std::memset(edited.szClipName, 'n', sizeof edited.szClipName);
    CEclRecordCheck().Reconcile(&edited, &previous, nullptr, nullptr);
    EXPECT_EQ(RecordText(edited.szClipName), std::string(255, 'n'));
}

// The encoder's answers to a bit-rate change.
class RecordCheckRates : public ::testing::Test {
protected:
    // Both answers differ from the default record's rates (1360800 and 1150000) and from the
    // fallback system rate 1410000, so a stored value shows where it came from.
    void SetUp() override
    {
        encoder.muxAnswer = 1500000;
        encoder.videoAnswer = 1200000;
    }
    // Starts from a fresh default record each time and leaves it in previous, so a test can
    // compare against the untouched rates. The encoder is not reset: its calls and refusals carry
    // over, which is why tests assign a new RecordingEncoder between edits. Inside the fixture
    // this name hides the Edit alias, hence the spelled-out parameter type.
    ECLRECORD Edit(const std::function<void(ECLRECORD&)>& edit)
    {
        previous = DefaultRecord();
        ECLRECORD edited = previous;
        edit(edited);
        CEclRecordCheck().Reconcile(&edited, &previous, &encoder, nullptr);
        return edited;
    }
    RecordingEncoder encoder;
    ECLRECORD previous{};
};

TEST_F(RecordCheckRates, MultiplexerChangeReadsTheBoardsRates)
{
    const ECLRECORD r = Edit([](ECLRECORD& e) { SetRecordText(e.szMultiplexer, "Transport"); });
    // The order matters: the settings go out first, the cue follows, and the rates are read last.
    // The 1150000 sent as video rate is then replaced by the 1200000 read back.
    EXPECT_EQ(encoder.calls, (std::vector<std::string>{"SetMultiplexerType=5", "SetAudioBitrate=192000",
                                                       "SetVideoBitrate=1150000", "Cue=1", "GetMuxBitrate",
                                                       "GetVideoBitrate"}));
    EXPECT_EQ(r.nSystemBitrate, 1500000);
    EXPECT_EQ(r.nVideoBitrate, 1200000);
}

TEST_F(RecordCheckRates, MultiplexerChangeFallsBackToTheDefaultsOnAnyRefusal)
{
    // A refusal at any stage counts: a setter, the cue or either read. In the last row the system
    // rate has been read successfully, yet the defaults are still used, so the two rates are taken
    // together or not at all.
    const std::vector<std::function<void(RecordingEncoder&)>> refusals = {
        [](RecordingEncoder& e) { e.refuse["SetAudioBitrate"] = -3; },
        [](RecordingEncoder& e) { e.cueResult = -9; },
        [](RecordingEncoder& e) { e.muxGetResult = win::E_UNEXPECTED; },
        [](RecordingEncoder& e) { e.videoGetResult = -1; },
    };
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        encoder = RecordingEncoder();
        // Set again because the new encoder lost what SetUp gave it. Without it, the test could
        // not tell a wrongly stored 1500000 from the expected 1410000.
        encoder.muxAnswer = 1500000;
        refusals[i](encoder);
        const ECLRECORD r = Edit([](ECLRECORD& e) { SetRecordText(e.szMultiplexer, "Transport"); });
        EXPECT_EQ(r.nSystemBitrate, 1410000) << "refusal " << i;
        EXPECT_EQ(r.nVideoBitrate, 1150000) << "refusal " << i;
    }
    // A refused set goes no further: no cue after it.
    encoder = RecordingEncoder();
    encoder.refuse["SetMultiplexerType"] = win::E_UNEXPECTED;
    Edit([](ECLRECORD& e) { SetRecordText(e.szMultiplexer, "Transport"); });
    EXPECT_EQ(encoder.calls, (std::vector<std::string>{"SetMultiplexerType=5"}));
}

TEST_F(RecordCheckRates, VideoRateChangeIsClampedThenRecomputed)
{
    // The limit applies before the encoder is told, so it receives 15000000 rather than 20000000.
    // The rates it reports afterwards then overwrite both fields.
    const ECLRECORD r = Edit([](ECLRECORD& e) { e.nVideoBitrate = 20000000; });
    EXPECT_EQ(encoder.Setters(), (std::vector<std::string>{"SetMultiplexerType=0", "SetAudioBitrate=192000",
                                                           "SetVideoBitrate=15000000"}));
    EXPECT_EQ(r.nVideoBitrate, 1200000);
    EXPECT_EQ(r.nSystemBitrate, 1500000);

    encoder = RecordingEncoder();
    // Unlike a multiplexer change, a refused cue brings in no defaults here: the clamped video
    // rate stays and the system rate keeps its previous value.
    encoder.cueResult = -2;
    const ECLRECORD refused = Edit([](ECLRECORD& e) { e.nVideoBitrate = 20000000; });
    EXPECT_EQ(refused.nVideoBitrate, 15000000);
    EXPECT_EQ(refused.nSystemBitrate, previous.nSystemBitrate);

    // Only what was read is stored: a refused get leaves its field alone.
    encoder = RecordingEncoder();
    encoder.videoAnswer = 1300000;
    encoder.muxGetResult = -5;
    const ECLRECORD partial = Edit([](ECLRECORD& e) { e.nVideoBitrate = 2000000; });
    EXPECT_EQ(partial.nVideoBitrate, 1300000);
    EXPECT_EQ(partial.nSystemBitrate, previous.nSystemBitrate);
}

TEST_F(RecordCheckRates, SystemAndAudioRateChanges)
{
    // For a system rate edit, SetMuxBitrate takes the place of SetVideoBitrate in the sequence,
    // and both rates are still read back.
    const ECLRECORD system = Edit([](ECLRECORD& e) { e.nSystemBitrate = 2000000; });
    EXPECT_EQ(encoder.Setters(), (std::vector<std::string>{"SetMultiplexerType=0", "SetAudioBitrate=192000",
                                                           "SetMuxBitrate=2000000"}));
    EXPECT_EQ(system.nSystemBitrate, 1500000);
    EXPECT_EQ(system.nVideoBitrate, 1200000);

    encoder = RecordingEncoder();
    encoder.muxAnswer = 1400000;
    // A marker that must not reach the record: an audio rate edit updates the system rate alone.
    // The last recorded call being GetMuxBitrate confirms that no video rate read follows it.
    encoder.videoAnswer = 999;
    const ECLRECORD audio = Edit([](ECLRECORD& e) { e.nAudioBitrate = 224000; });
    EXPECT_EQ(audio.nSystemBitrate, 1400000);
    EXPECT_EQ(audio.nVideoBitrate, previous.nVideoBitrate);
    EXPECT_EQ(encoder.calls.back(), "GetMuxBitrate");
}

} // namespace

namespace {

// The capability flag changes the outcome of the same switch to MPEG 2 tested above without an
// encoder: the initial VBV value becomes 1651507 instead of 1835008, while the VBV size is 1835008
// either way.
TEST(RecordCheck, BoardWithLargerSettingsGetsItsVbvInitial)
{
    RecordingEncoder encoder;
    encoder.capabilities = CAP_LARGE_MPEG2;
    ECLRECORD previous = DefaultRecord();
    ECLRECORD edited = previous;
    SetRecordText(edited.szVideoType, "MPEG 2");
    CEclRecordCheck().Reconcile(&edited, &previous, &encoder, nullptr);
    EXPECT_EQ(edited.nVbvInitial, 1651507);
    EXPECT_EQ(edited.nVbvSize, 1835008);
}

} // namespace
