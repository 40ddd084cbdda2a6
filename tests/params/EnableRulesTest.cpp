/*
 * Checks the rules that switch parameter controls on and off according to the record, the
 * encoder's capabilities and the encoding and batch flags. Most cases are table rows: RunCases
 * sets the flags, edits a default record, calls the rule through one common signature and compares
 * both the returned decision and the state left on a fake control. The flags reach the rules
 * through a scope object, not through an argument. Separate tests cover what a row cannot express,
 * such as null records, an encoder that throws, captions and list selections.
 */
#include "ParamFakes.h"

#include "src/params/AudioTypes.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/PidTypes.h"
#include "src/params/ScheduleTypes.h"
#include "src/params/SimpleTypes.h"
#include "src/params/StreamTypes.h"
#include "src/params/VideoInputTypes.h"
#include "src/params/WindowTypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Rule = std::function<std::optional<bool>(IParamControl*, const ECLRECORD*, IEncoderControl*)>;
using Edit = std::function<void(ECLRECORD&)>;

// Marks a row that runs without an encoder. It cannot be mistaken for a capability mask taken from
// kAll, which has the sign bit clear and so is never negative.
constexpr std::int32_t kNoEncoder = -1;

// Adapts a rule that takes no encoder.
template <typename F>
Rule NoEncoder(F rule)
{
    // The rule is captured by value, so the adapter does not depend on the argument's lifetime.
    // The encoder is dropped here, which means that a row's caps value has no effect on such a
    // rule.
    return [rule](IParamControl* c, const ECLRECORD* r, IEncoderControl*) { return rule(c, r); };
}

// The parameter type accepts only members declared as char[16]; a text field of another length
// does not compile here.
Edit Text(char (ECLRECORD::*field)[16], const char* text)
{
    // Only the pointer to the text is captured, so the text must outlive the Edit. The string
    // literals passed in this file do.
    return [=](ECLRECORD& r) { SetRecordText(r.*field, text); };
}

// Names the member directly instead of taking a pointer to a fixed array type, so it does not
// depend on the length of szClipName.
Edit Clip(const char* name)
{
    return [=](ECLRECORD& r) { SetRecordText(r.szClipName, name); };
}

// Applies a before b, so where both write the same field the value from b remains. The edits are
// copied into the lambda and can be used again in other rows.
Edit Both(Edit a, Edit b)
{
    return [=](ECLRECORD& r) {
        a(r);
        b(r);
    };
}

// Leaves the record as DefaultRecord made it. Rows with this edit test the defaults, so their
// meaning shifts if those change.
const Edit kNone = [](ECLRECORD&) {};

// One row holds the inputs of a decision and its expected outcome. The batch flag is separate from
// encoding because some rules stay on during a manual encode, where only encoding is set, and go
// off in a batch, where both are set.
struct EnableCase {
    const char* what;
    Rule rule;
    Edit edit;
    bool encoding;
    bool batch;
    std::int32_t caps; // kNoEncoder: none registered
    bool enabled;
};

// The flags scope, record, encoder and control are made anew for each row, so rows can be added or
// reordered without affecting one another.
void RunCases(const std::vector<EnableCase>& cases)
{
    for (const EnableCase& c : cases) {
        EncodingFlagsScope flags(c.encoding, c.batch);
        ECLRECORD record = DefaultRecord();
        c.edit(record);
        RecordingEncoder encoder;
        // For a row without an encoder this stores -1, which has no effect because the rule is
        // then given a null pointer.
        encoder.capabilities = c.caps;
        FakeControl control;
        const std::optional<bool> decision = c.rule(&control, &record, c.caps == kNoEncoder ? nullptr : &encoder);
        // The decision is an optional, so a rule that could not decide and returned nullopt does
        // not pass as false.
        EXPECT_EQ(decision, c.enabled) << c.what;
        // A fresh control has no enabled state yet, so a rule that returns the right answer
        // without applying it to the control fails here.
        EXPECT_EQ(control.enabled, c.enabled) << c.what;
    }
}

// Has each bit set except the sign bit. With it, a missing capability cannot be the reason for a
// disabled control, so the cause must lie in the record, the flags or the rule itself.
constexpr std::int32_t kAll = 0x7FFFFFFF;
// Two boards that share the composite input and differ in the second one. The 1:1 button is on for
// the first and off for the second, so it matters which bit comes with CAP_COMPOSITE.
constexpr std::int32_t kCompositeComponent = CAP_COMPOSITE | CAP_COMPONENT;
constexpr std::int32_t kCompositeSVideo = CAP_COMPOSITE | CAP_SVIDEO;

TEST(EnableRules, CommonRuleAndAudio)
{
    // CAudioMode shows the common rule: off for a clip named APPEND in any letter case, and off
    // while encoding. The whole name is compared, so "APPEND1" and an empty name count as ordinary
    // clips.
    const Rule mode = NoEncoder(&CAudioMode::EnableControl);
    // The gain departs from the common rule: it stays on for APPEND and during a manual encode,
    // and goes off in a batch.
    const Rule gain = NoEncoder(&CAudioGain::EnableControl);
    // Attenuation adds a capability check that needs an encoder to ask. Clearing just
    // CAP_AUDIO_ATTENUATION from kAll disables the control, while having no encoder leaves it
    // enabled.
    RunCases({
        {"idle clip", mode, kNone, false, false, kAll, true},
        {"APPEND", mode, Clip("APPEND"), false, false, kAll, false},
        {"append, lower case", mode, Clip("append"), false, false, kAll, false},
        {"Append", mode, Clip("Append"), false, false, kAll, false},
        {"APPEND1 is a name", mode, Clip("APPEND1"), false, false, kAll, true},
        {"empty name", mode, Clip(""), false, false, kAll, true},
        {"encode active", mode, kNone, true, false, kAll, false},
        {"attenuation without bit 17", &CAudioAttenuation::EnableControl, kNone, false, false,
         kAll & ~CAP_AUDIO_ATTENUATION, false},
        {"attenuation, no encoder", &CAudioAttenuation::EnableControl, kNone, false, false, kNoEncoder, true},
        {"attenuation while encoding", &CAudioAttenuation::EnableControl, kNone, true, false, kAll, false},
        {"gain during a manual encode", gain, kNone, true, false, kAll, true},
        {"gain on APPEND", gain, Clip("APPEND"), false, false, kAll, true},
        {"gain during a batch", gain, kNone, true, true, kAll, false},
    });
}

TEST(EnableRules, StreamButtons)
{
    // A variable rate turns off the System, Transport, Audio Only and MPEG 1 buttons. In the other
    // direction, the Variable button needs MPEG 2 together with Video Only or A/V Split. Keep both
    // sides in step when changing either.
    const Edit variable = Text(&ECLRECORD::szVideoBitrateType, "Variable");
    // MPEG 2 and Video CD exclude each other from both sides: each one in the record turns the
    // other's button off. The MPEG 2 button also needs an encoder that reports CAP_MPEG2, so here,
    // unlike for attenuation, no encoder means disabled.
    const Edit mpeg2 = Text(&ECLRECORD::szVideoType, "MPEG 2");
    RunCases({
        {"System, constant", NoEncoder(&CMultiplexerType::EnableSystemButton), kNone, false, false, kAll, true},
        {"System, variable", NoEncoder(&CMultiplexerType::EnableSystemButton), variable, false, false, kAll, false},
        {"Transport, variable", NoEncoder(&CMultiplexerType::EnableTransportButton), variable, false, false, kAll,
         false},
        {"Audio Only, variable", NoEncoder(&CMultiplexerType::EnableAudioOnlyButton), variable, false, false, kAll,
         false},
        {"Video CD for MPEG 2", NoEncoder(&CMultiplexerType::EnableVideoCdButton), mpeg2, false, false, kAll, false},
        {"Video CD for MPEG 1", NoEncoder(&CMultiplexerType::EnableVideoCdButton), kNone, false, false, kAll, true},
        {"MPEG 1, variable", NoEncoder(&CMpegType::EnableMpeg1Button), variable, false, false, kAll, false},
        {"MPEG 2, no encoder", &CMpegType::EnableMpeg2Button, kNone, false, false, kNoEncoder, false},
        {"MPEG 2 on an MPEG-2 board", &CMpegType::EnableMpeg2Button, kNone, false, false, CAP_MPEG2, true},
        {"MPEG 2 for Video CD", &CMpegType::EnableMpeg2Button, Text(&ECLRECORD::szMultiplexer, "Video CD"), false,
         false, kAll, false},
        {"Variable for MPEG 2 Video Only", NoEncoder(&CVideoBitrateType::EnableVariableButton),
         Both(mpeg2, Text(&ECLRECORD::szMultiplexer, "Video Only")), false, false, kAll, true},
        {"Variable for MPEG 2 A/V Split", NoEncoder(&CVideoBitrateType::EnableVariableButton),
         Both(mpeg2, Text(&ECLRECORD::szMultiplexer, "A/V Split")), false, false, kAll, true},
        {"Variable for MPEG 2 System", NoEncoder(&CVideoBitrateType::EnableVariableButton), mpeg2, false, false,
         kAll, false},
        {"Variable for MPEG 1 A/V Split", NoEncoder(&CVideoBitrateType::EnableVariableButton),
         Text(&ECLRECORD::szMultiplexer, "A/V Split"), false, false, kAll, false},
        {"Constant while encoding", NoEncoder(&CVideoBitrateType::EnableConstantButton), kNone, true, false, kAll,
         false},
        {"Fixed packs for Program", NoEncoder(&CSystemPackType::EnableFixedButton),
         Text(&ECLRECORD::szMultiplexer, "Program"), false, false, kAll, true},
        {"Variable packs for Transport", NoEncoder(&CSystemPackType::EnableVariableButton),
         Text(&ECLRECORD::szMultiplexer, "Transport"), false, false, kAll, false},
    });
}

TEST(EnableRules, SystemButtonCaptionFollowsTheMpegType)
{
    ECLRECORD record = DefaultRecord();
    // The caption is a side effect of the enabling rule. One button serves both calls, so the
    // second must replace the caption set by the first.
    FakeControl button;
    CMultiplexerType::EnableSystemButton(&button, &record);
    EXPECT_EQ(button.caption, "System");
    SetRecordText(record.szVideoType, "MPEG 2");
    CMultiplexerType::EnableSystemButton(&button, &record);
    EXPECT_EQ(button.caption, "Program");
}

TEST(EnableRules, VideoInputsAndPictureControls)
{
    // The selected input works in two directions. The analog reference control needs Component,
    // whereas the CBasicColor controls go off for Component on a component board, yet stay on for
    // the same record on an S-Video board.
    const Edit component = Text(&ECLRECORD::szInputSelect, "Component");
    // PAL takes the 1:1 button away on the very board that offers it for NTSC.
    const Edit pal = Text(&ECLRECORD::szVideoFormat, "PAL");
    // A missing encoder does not mean the same to each rule. The three analog inputs, CRgbColor
    // and the filters are then enabled, but ITU R-601 and 1:1 are not. The filters even stay on in
    // a batch without an encoder, while a batch on a component board turns them off.
    RunCases({
        {"Composite, no encoder", &CInputSourceType::EnableCompositeButton, kNone, false, false, kNoEncoder, true},
        {"S-Video, no encoder", &CInputSourceType::EnableSVideoButton, kNone, false, false, kNoEncoder, true},
        {"Component, no encoder", &CInputSourceType::EnableComponentButton, kNone, false, false, kNoEncoder, true},
        {"ITU R-601, no encoder", &CInputSourceType::EnableItuR601Button, kNone, false, false, kNoEncoder, false},
        {"ITU R-601 on its board", &CInputSourceType::EnableItuR601Button, kNone, false, false, CAP_ITU_R601, true},
        {"Composite without its bit", &CInputSourceType::EnableCompositeButton, kNone, false, false, CAP_SVIDEO,
         false},
        {"Composite on APPEND", &CInputSourceType::EnableCompositeButton, Clip("APPEND"), false, false, kAll, false},
        {"reference for Component", &CAnalogComponentType::EnableControl, component, false, false, kNoEncoder, true},
        {"reference for Composite", &CAnalogComponentType::EnableControl, kNone, false, false, kAll, false},
        {"1:1, no encoder", &CVideoAspectRatio::Enable1To1Button, kNone, false, false, kNoEncoder, false},
        {"1:1 on an S-Video board", &CVideoAspectRatio::Enable1To1Button, kNone, false, false, kCompositeSVideo,
         false},
        {"1:1 on NTSC", &CVideoAspectRatio::Enable1To1Button, kNone, false, false, kCompositeComponent, true},
        {"1:1 on PAL", &CVideoAspectRatio::Enable1To1Button, pal, false, false, kCompositeComponent, false},
        {"16:9", NoEncoder(&CVideoAspectRatio::Enable16To9Button), kNone, false, false, kAll, false},
        {"colour, component board, batch", &CRgbColor::EnableControl, kNone, true, true, kCompositeComponent, false},
        {"colour, S-Video board", &CRgbColor::EnableControl, kNone, false, false, kCompositeSVideo, false},
        {"colour, no encoder", &CRgbColor::EnableControl, kNone, true, false, kNoEncoder, true},
        {"levels on Component input", &CBasicColor::EnableControl, component, false, false, kCompositeComponent,
         false},
        {"levels, S-Video board", &CBasicColor::EnableControl, component, false, false, kCompositeSVideo, true},
        {"levels, no encoder, batch", &CBasicColor::EnableControl, kNone, true, true, kNoEncoder, false},
        {"levels, ITU board", &CBasicColor::EnableControl, kNone, false, false, CAP_ITU_R601, false},
        {"YUV, S-Video board", &CYUVColor::EnableControl, kNone, false, false, kCompositeSVideo, false},
        {"filters, no encoder, batch", &CVideoFilter::EnableControl, kNone, true, true, kNoEncoder, true},
        {"filters, component board, batch", &CVideoFilter::EnableControl, kNone, true, true, kCompositeComponent,
         false},
        {"filters, ITU board", &CVideoFilter::EnableControl, kNone, false, false, CAP_ITU_R601, false},
    });
}

TEST(EnableRules, SystemLayerEventsAndRates)
{
    // A variable rate alone does not enable the peak control: with the default multiplexer it
    // stays off, and it goes on once Video Only is set as well.
    const Edit variable = Text(&ECLRECORD::szVideoBitrateType, "Variable");
    // The pack type decides which controls apply. Fixed packs enable CPacketSize and disable
    // CPacketsPerSecond; variable packs enable CPacketsPerSecond and disable CPacketsPerPack.
    const Edit variablePacks = Text(&ECLRECORD::szSystemPacketType, "Variable");
    const Edit videoOnly = Text(&ECLRECORD::szMultiplexer, "Video Only");
    // CForceIFrame is on during a manual encode, even for APPEND, where the common rule would
    // disable it twice over. Transport turns the system header interval off but leaves the padding
    // packets on. CCopyrightVideo is off even for an idle default clip with full capabilities,
    // while COriginal is on.
    RunCases({
        {"Force I-Frame during a manual encode", NoEncoder(&CForceIFrame::EnableControl), Clip("APPEND"), true,
         false, kAll, true},
        {"Force Sequence Header during a batch", NoEncoder(&CForceSequenceHeader::EnableControl), kNone, true, true,
         kAll, false},
        {"packet size, fixed packs", NoEncoder(&CPacketSize::EnableControl), kNone, false, false, kAll, true},
        {"packet size, variable packs", NoEncoder(&CPacketsPerPack::EnableControl), variablePacks, false, false,
         kAll, false},
        {"packs per second, fixed packs", NoEncoder(&CPacketsPerSecond::EnableControl), kNone, false, false, kAll,
         false},
        {"packs per second, variable packs", NoEncoder(&CPacketsPerSecond::EnableControl), variablePacks, false,
         false, kAll, true},
        {"audio packet size while encoding", NoEncoder(&CAudioPacketSize::EnableControl), variablePacks, true,
         false, kAll, false},
        {"system header for Transport", NoEncoder(&CSystemHeaderInterval::EnableControl),
         Text(&ECLRECORD::szMultiplexer, "Transport"), false, false, kAll, false},
        {"padding for Transport", NoEncoder(&CPaddingPackets::EnableControl),
         Text(&ECLRECORD::szMultiplexer, "Transport"), false, false, kAll, true},
        {"copyright video", NoEncoder(&CCopyrightVideo::EnableControl), kNone, false, false, kAll, false},
        {"original", NoEncoder(&COriginal::EnableControl), kNone, false, false, kAll, true},
        {"detelecine, NTSC-Film MPEG 1", NoEncoder(&CDetelecine::EnableControl),
         Text(&ECLRECORD::szVideoFormat, "NTSC-Film"), false, false, kAll, true},
        {"detelecine, PAL", NoEncoder(&CDetelecine::EnableControl), Text(&ECLRECORD::szVideoFormat, "PAL"), false,
         false, kAll, false},
        {"peak, variable Video Only", NoEncoder(&CVideoBitrateMax::EnableControl), Both(variable, videoOnly), false,
         false, kAll, true},
        {"peak, variable System", NoEncoder(&CVideoBitrateMax::EnableControl), variable, false, false, kAll, false},
        {"mux constant for System", NoEncoder(&CMuxBitrateConstant::EnableControl), kNone, false, false, kAll, true},
        {"mux variable, constant rate", NoEncoder(&CMuxBitrateVariable::EnableControl), kNone, false, false, kAll,
         false},
    });
}

TEST(EnableRules, NoBitrateControlForVideoCdOrVariableStorage)
{
    // Eight rules, two rate types and two records each make 32 decisions, all of them false. Both
    // rate types are needed because the rate alone can enable a rule: for a System clip at a
    // constant rate, CMuxBitrateConstant is on.
    const std::vector<Rule> rates = {
        NoEncoder(&CConstantVideoBitrate::EnableControl), NoEncoder(&CMuxBitrateConstant::EnableControl),
        NoEncoder(&CAudioBitrateConstant::EnableControl), NoEncoder(&CMuxBitrateVariable::EnableControl),
        NoEncoder(&CAverageMinimumQuantization::EnableControl), NoEncoder(&CVideoBitrateMax::EnableControl),
        NoEncoder(&CVideoBitrateAverage::EnableControl),
        [](IParamControl* c, const ECLRECORD* r, IEncoderControl*) {
            // This rule takes a combo, so the pointer is cast down. A static_cast makes no check
            // at run time, so the control must really be a combo, which is why the loop passes a
            // FakeCombo to each rule.
            return CAudioBitrateVariable::EnableControl(static_cast<IParamCombo*>(c), r);
        },
    };
    for (const char* rateType : {"Constant", "Variable"}) {
        for (std::size_t i = 0; i < rates.size(); ++i) {
            ECLRECORD record = DefaultRecord();
            SetRecordText(record.szMultiplexer, "Video CD");
            SetRecordText(record.szVideoBitrateType, rateType);
            FakeCombo control;
            EXPECT_EQ(rates[i](&control, &record, nullptr), false) << rateType << " rule " << i;
            // The record cannot hold "Variable Storage"; what it keeps of it matches neither rule.
            SetRecordText(record.szMultiplexer, "System");
            // The text has 16 characters and the field holds 16 including the terminator, so
            // "Variable Storag" remains. A rule that compared only the beginning would take it for
            // "Variable" and enable its control.
            SetRecordText(record.szVideoBitrateType, "Variable Storage");
            EXPECT_EQ(rates[i](&control, &record, nullptr), false) << "Variable Storage rule " << i;
        }
    }
}

TEST(EnableRules, VariableAudioListSelectsTheExactRate)
{
    ECLRECORD record = DefaultRecord();
    SetRecordText(record.szVideoBitrateType, "Variable");
    FakeCombo combo;
    CAudioBitrate::FillList(&combo);
    // Moves the selection away from the expected entry, so a call that selects nothing is caught.
    combo.SetCurSel(9);
    record.nAudioBitrateVariableVideo = 32000; // a prefix of 320000
    EXPECT_EQ(CAudioBitrateVariable::EnableControl(&combo, &record), true);
    // Entry 0 is the 32000 one. A search by prefix could also accept 320000, so the rate has to
    // match in full.
    EXPECT_EQ(combo.selection, 0);
    record.nAudioBitrateVariableVideo = 33333;
    CAudioBitrateVariable::EnableControl(&combo, &record);
    // Entry 0 belongs to 32000, so ending there shows that 33333 was not matched to another entry.
    EXPECT_EQ(combo.selection, 0);
}

TEST(EnableRules, VideoPageSourcePageAndTransport)
{
    // The MPEG-2 width control needs MPEG 2, a capable board and an aspect ratio that is not 1:1.
    // Capabilities of 0 mean a registered encoder that offers nothing, which disables the control,
    // whereas no encoder leaves it enabled. The window controls go the other way: on for MPEG 1,
    // off for MPEG 2.
    const Edit mpeg2 = Text(&ECLRECORD::szVideoType, "MPEG 2");
    // The PID controls need Transport, and the APPEND rule applies on top of that. The combined
    // row sets Transport too, so its false can only come from the name.
    const Edit transport = Text(&ECLRECORD::szMultiplexer, "Transport");
    // PAL turns drop frame off and PAL-M does not, so the format is compared as a whole. Scheduler
    // Only disables the deck settings; Scheduler & VTR enables Time On but not Time Off. APPEND
    // leaves the deck settings, SMPTE mode and clip name enabled, and the clip name is disabled
    // when there is no encoder.
    RunCases({
        {"PID for System", NoEncoder(&CProgramPid::EnableControl), kNone, false, false, kAll, false},
        {"PID for Transport", NoEncoder(&CAudioPid::EnableControl), transport, false, false, kAll, true},
        {"PID for an APPEND Transport clip", NoEncoder(&CVideoPid::EnableControl), Both(transport, Clip("APPEND")),
         false, false, kAll, false},
        {"MPEG-2 width, 4:3, no encoder", &CMpeg2HorizontalResolutionType::EnableControl, mpeg2, false, false,
         kNoEncoder, true},
        {"MPEG-2 width, 1:1", &CMpeg2HorizontalResolutionType::EnableControl,
         Both(mpeg2, Text(&ECLRECORD::szVideoAspectRatio, "1:1")), false, false, kAll, false},
        {"MPEG-2 width, small board", &CMpeg2HorizontalResolutionType::EnableControl, mpeg2, false, false, 0, false},
        {"MPEG-2 width, MPEG 1", &CMpeg2HorizontalResolutionType::EnableControl, kNone, false, false, kAll, false},
        {"window for MPEG 2", NoEncoder(&CWindowHorizontalSizeType::EnableControl), mpeg2, false, false, kAll,
         false},
        {"window for MPEG 1", NoEncoder(&CWindowVerticalOffsetType::EnableControl), kNone, false, false, kAll, true},
        {"drop frame for PAL", NoEncoder(&CUseDropFrameTimecode::EnableControl),
         Text(&ECLRECORD::szVideoFormat, "PAL"), false, false, kAll, false},
        {"drop frame for PAL-M", NoEncoder(&CUseDropFrameTimecode::EnableControl),
         Text(&ECLRECORD::szVideoFormat, "PAL-M"), false, false, kAll, true},
        {"colour detection for Component", NoEncoder(&CAutomaticColorDetection::EnableControl),
         Text(&ECLRECORD::szInputSelect, "Component"), false, false, kAll, false},
        {"alternate matrix for MPEG 2", NoEncoder(&CAltNonIntraQuantizerMatrix::EnableControl), mpeg2, false, false,
         kAll, false},
        {"alternate DCT table", NoEncoder(&CAlternateDctCoefficientTable::EnableControl), kNone, false, false, kAll,
         false},
        {"deck settings, VTR Only APPEND", NoEncoder(&CVtrParameter::EnableControl), Clip("APPEND"), false, false,
         kAll, true},
        {"deck settings, Scheduler Only", NoEncoder(&CVtrParameter::EnableControl),
         Text(&ECLRECORD::szEncodeMode, "Scheduler Only"), false, false, kAll, false},
        {"deck settings while encoding", NoEncoder(&CVtrParameter::EnableControl), kNone, true, false, kAll, false},
        {"Time On, VTR Only", NoEncoder(&CScheduleTimeType::EnableTimeOnControl), kNone, false, false, kAll, false},
        {"Time On, Scheduler & VTR", NoEncoder(&CScheduleTimeType::EnableTimeOnControl),
         Text(&ECLRECORD::szEncodeMode, "Scheduler & VTR"), false, false, kAll, true},
        {"Time Off, Scheduler & VTR", NoEncoder(&CScheduleTimeType::EnableTimeOffControl),
         Text(&ECLRECORD::szEncodeMode, "Scheduler & VTR"), false, false, kAll, false},
        {"Time Off, Scheduler Only, encoding", NoEncoder(&CScheduleTimeType::EnableTimeOffControl),
         Text(&ECLRECORD::szEncodeMode, "Scheduler Only"), true, false, kAll, false},
        {"SMPTE mode on APPEND", NoEncoder(&CSmpteModeType::EnableControl), Clip("APPEND"), false, false, kAll,
         true},
        {"encode mode while encoding", NoEncoder(&CEncodeModeType::EnableControl), kNone, true, false, kAll, false},
        {"comments while encoding", NoEncoder(&CComments::EnableControl), kNone, true, false, kAll, false},
        {"clip name, no encoder", &CClipName::EnableControl, kNone, false, false, kNoEncoder, false},
        {"clip name, idle encoder", &CClipName::EnableControl, Clip("APPEND"), false, false, kAll, true},
    });
}

TEST(EnableRules, WithoutARecordEveryRuleDisables)
{
    // Idle flags and full capabilities rule out the other reasons to disable, so the null record
    // alone must lead to false.
    EncodingFlagsScope idle(false, false);
    RecordingEncoder encoder;
    encoder.capabilities = kAll;
    const struct {
        const char* what;
        Rule rule;
    } rules[] = {
        {"Variable button", NoEncoder(&CVideoBitrateType::EnableVariableButton)},
        {"Time On", NoEncoder(&CScheduleTimeType::EnableTimeOnControl)},
        {"Time Off", NoEncoder(&CScheduleTimeType::EnableTimeOffControl)},
        {"1:1 button", &CVideoAspectRatio::Enable1To1Button},
        // Siblings that already decided so.
        {"System button", NoEncoder(&CMultiplexerType::EnableSystemButton)},
        {"Video CD button", NoEncoder(&CMultiplexerType::EnableVideoCdButton)},
        {"MPEG 1 button", NoEncoder(&CMpegType::EnableMpeg1Button)},
        {"audio mode", NoEncoder(&CAudioMode::EnableControl)},
    };
    for (const auto& r : rules) {
        FakeControl control;
        // Starts enabled, so the rule has to switch the control off; leaving it alone is not
        // enough.
        control.enabled = true;
        EXPECT_EQ(r.rule(&control, nullptr, &encoder), false) << r.what;
        EXPECT_EQ(control.enabled, false) << r.what;
    }
}

TEST(EnableRules, ClipNameFollowsTheEncodersBusyState)
{
    ECLRECORD record = DefaultRecord();
    RecordingEncoder encoder;
    FakeControl control;
    // The answer follows the encoder's own busy value, with no flags scope involved. The control
    // is reused, so the second call must enable what the first one disabled.
    encoder.busy = 1;
    EXPECT_EQ(CClipName::EnableControl(&control, &record, &encoder), false);
    encoder.busy = 0;
    EXPECT_EQ(CClipName::EnableControl(&control, &record, &encoder), true);
}

TEST(EnableRules, AFailedDecisionLeavesTheControlOrDisablesWhereSaid)
{
    ECLRECORD record = DefaultRecord();
    // Needed for the width rule further down. With MPEG 1 it answers false anyway, and the failing
    // capability query would not be put to the test.
    SetRecordText(record.szVideoType, "MPEG 2");
    RecordingEncoder failing;
    // Nothing in this test catches the exception, so each rule has to turn it into a return value.
    failing.throwOnCapabilities = true;

    // Without a decision the rule returns nullopt and must not touch the control. One control
    // serves both rules, so the single check after them covers both.
    FakeControl left;
    EXPECT_EQ(CAudioAttenuation::EnableControl(&left, &record, &failing), std::nullopt);
    EXPECT_EQ(CBasicColor::EnableControl(&left, &record, &failing), std::nullopt);
    EXPECT_EQ(left.enabled, std::nullopt);

    FakeControl combo;
    // Unlike the two rules above, this one treats the failure as not applicable and disables.
    // Presetting true shows that it really switches the control off.
    combo.enabled = true;
    EXPECT_EQ(CMpeg2HorizontalResolutionType::EnableControl(&combo, &record, &failing), false);
    EXPECT_EQ(combo.enabled, false);
    // The predicate must agree with the control and answer false when the query fails.
    EXPECT_FALSE(CMpeg2HorizontalResolutionType::IsApplicable(&record, &failing));
}

TEST(EnableRules, MpegWidthControlFollowsTheStoredType)
{
    EncodingFlagsScope idle(false, false);
    CMpegType type;
    FakeControl control;
    // A CMpegType built without a record does not count as MPEG 2, so the control is disabled even
    // when idle.
    EXPECT_EQ(type.EnableForMpeg2(&control), false);
    ECLRECORD record = DefaultRecord();
    SetRecordText(record.szVideoType, "MPEG 2");
    // The object is constructed after the edit so that it takes MPEG 2 from the record.
    EXPECT_EQ(CMpegType(&record).EnableForMpeg2(&control), true);
    // Opened while the idle scope is still alive and destroyed before it, in reverse order of
    // construction. Encoding is now active, and that alone turns the answer for the same record to
    // false.
    EncodingFlagsScope encoding(true, false);
    EXPECT_EQ(CMpegType(&record).EnableForMpeg2(&control), false);
}

} // namespace
