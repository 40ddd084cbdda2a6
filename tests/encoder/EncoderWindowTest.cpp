// The encoder window's open sequence, transport commands, notifications and data-ready loop
// against a scripted driver.

#include "FakeEncoderFixture.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One opening: the driver version and instance the fake reports, and the complete message log
// expected from them. The log is compared whole, so an extra or reordered message fails the case
// too.
struct OpenCase {
    const char* name;
    std::uint16_t version;
    std::int32_t instance;
    std::vector<std::string> log;
};

class OpenSequence : public FakeEncoderTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenSequence, SendsTheOpenMessagesInOrderAndAnnouncesTheEncoder)
{
    const OpenCase& c = GetParam();
    fake.SetVersion(c.version);
    fake.SetInstance(c.instance);
    Open();
    // The reports arrive as messages, so the test waits for the object announcement before it
    // looks at anything. This wait also guarantees that the search for that message further down
    // finds one.
    ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));

    EXPECT_EQ(fake.Log(), c.log);
    const auto calls = fake.Calls();
    // The first call is OPEN. No instance exists yet, so p1 holds a fixed value here, while the
    // calls checked below carry the instance the open returned.
    EXPECT_EQ(calls[0].p1, 0xC000);
    EXPECT_EQ(fake.NotifyWindow(), encoder.GetSafeHwnd());
    for (const auto& call : calls)
        if (call.msg == ENC_DRV_QUERY || call.msg == ENC_DRV_CONTROL ||
            call.msg == ENC_DRV_SET_PARAM || call.msg == ENC_DRV_GET_PARAM) {
            // These four messages carry only the low 16 bits of the instance: 0x12345 must come
            // back as 0x2345, and 7 stays 7.
            EXPECT_EQ(UnpackInstance(call.p1), static_cast<std::uint16_t>(c.instance & 0xFFFF))
                << Describe(call);
        }
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    // The full list is compared, so no other state may be shown between INITIALIZING and STOPPED.
    // StateTexts keeps the padded display form, whereas WaitForState is given the bare word.
    EXPECT_EQ(reports.StateTexts(),
              (std::vector<std::string>{Padded("INITIALIZING"), Padded("STOPPED")}));
    // The window first, then the object.
    const auto all = reports.Messages();
    const auto window = std::find_if(all.begin(), all.end(),
                                     [](const win::Message& m) { return m.message == WM_ENCODER_WINDOW; });
    const auto object = std::find_if(all.begin(), all.end(),
                                     [](const win::Message& m) { return m.message == WM_ENCODER_OBJECT; });
    ASSERT_NE(window, all.end());
    EXPECT_LT(window - all.begin(), object - all.begin());
    EXPECT_EQ(static_cast<win::HWND>(window->lParam), encoder.GetSafeHwnd());
    EXPECT_EQ(object->lParam, reinterpret_cast<win::LPARAM>(&encoder));
    EXPECT_TRUE(win::IsEventSet(readyEvent));
    EXPECT_FALSE(win::IsEventSet(errorEvent));
}

// The end of the sequence, which is the same for the versions below whether or not the parameter
// reads come before it.
const std::vector<std::string> kTail{"CONTROL 6", "STATE?", "SET 0x149=1", "SET 0x148=1"};

// Takes the first list by value, so the append changes a copy and kTail can be reused from case to
// case.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 562 and 563 lie on either side of the version where the three GET messages join the sequence.
// WideInstance repeats the 563 log with an instance that does not fit in 16 bits, which makes the
// packing visible.
INSTANTIATE_TEST_SUITE_P(
    Versions, OpenSequence,
    ::testing::Values(
        OpenCase{"Version562", 562, 7, Concat({"OPEN", "STATE?", "VERSION"}, kTail)},
        OpenCase{"Version563", 563, 7,
                 Concat({"OPEN", "STATE?", "VERSION", "GET 0x46", "GET 0xC6", "GET 0xC8"}, kTail)},
        OpenCase{"WideInstance", 600, 0x12345,
                 Concat({"OPEN", "STATE?", "VERSION", "GET 0x46", "GET 0xC6", "GET 0xC8"}, kTail)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeEncoderTest, WithoutADriverStaysUninitializedAndStillAnnouncesItself)
{
    // The path names no existing file, so the load fails and the fake never comes into play.
    UseDriver(Path("no-such-board.so"));
    Open();
    ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));
    EXPECT_EQ(reports.Of(WM_ENCODER_WINDOW).size(), 1u);
    EXPECT_TRUE(reports.WaitForState("UNINITIALIZED"));
    // Ready is set even though nothing was loaded, so a thread that waits for the end of
    // initialization is released.
    EXPECT_TRUE(win::IsEventSet(readyEvent));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, CEncoder::kDriverFailedText);
    EXPECT_EQ(shown[0].type & win::MB_ICONERROR, win::MB_ICONERROR);
    // Nothing reaches a driver, in any state.
    EXPECT_EQ(encoder.SetBrightness(3), win::E_UNEXPECTED);
    EXPECT_EQ(encoder.Record(), win::E_UNEXPECTED);
    EXPECT_EQ(encoder.Stop(), win::E_UNEXPECTED);
    // Checked after the three refused commands, so it covers them as well as the opening itself.
    EXPECT_TRUE(fake.Calls().empty());
}

// A negative instance is the driver's refusal to open. The encoder reports the code back, raises
// the error event, ends the encoding and still completes its announcement.
TEST_F(FakeEncoderTest, ARefusedInstanceIsReportedAndNothingElseIsSent)
{
    fake.SetInstance(-9);
    // Set before the open, so that the cleared flag at the end can only come from the refusal.
    SetEncodingActive();
    Open();
    ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));
    EXPECT_TRUE(reports.WaitForState("UNINITIALIZED"));
    EXPECT_EQ(encoder.SetBrightness(3), win::E_UNEXPECTED);
    EXPECT_EQ(encoder.GetMultiplexerType(nullptr), win::E_UNEXPECTED);
    // Read after SetBrightness and GetMultiplexerType, so their absence here shows that both were
    // turned down before reaching the driver.
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{"OPEN", "REPORT -9"}));
    EXPECT_TRUE(win::IsEventSet(errorEvent));
    EXPECT_TRUE(win::IsEventSet(readyEvent));
    EXPECT_FALSE(IsEncodingActive());
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].kind, win::BoxRequest::Kind::Beep);
}

// Transport commands in each driver state.
struct TransportCase {
    const char* name;
    // The table uses 0 for stopped, 1 for recording, 2 for paused, 4 for cued and 8 for flushing.
    std::uint16_t driverState;
    win::HRESULT (*command)(CEncoder&);
    std::uint16_t refuse; // the control sub-code the driver refuses with -5, 0 for none
    // The expected transport log in order, including the REPORT that follows a refusal. State
    // queries are not part of it, so an empty list means that the state alone decided.
    std::vector<std::string> sent;
    const char* shown; // the state shown last, null when nothing is shown
    win::HRESULT result;
};

// Plain functions with one signature let the commands sit in the table and in a loop, although
// Record and Cue take different arguments.
win::HRESULT DoRecord(CEncoder& e) { return e.Record(); }
win::HRESULT DoPause(CEncoder& e) { return e.Pause(); }
win::HRESULT DoStop(CEncoder& e) { return e.Stop(); }
win::HRESULT DoCue(CEncoder& e) { return e.Cue(true); }

// Three outcomes are told apart. An allowed command is sent and returns 0; a command with nothing
// to do sends nothing and also returns 0; a cue in the wrong state sends nothing and returns
// E_UNEXPECTED. Record turns into a resume, CONTROL 4, when paused. A refused pause needs more
// than a report: state 1 sends CONTROL 3, gets -5, then sends CONTROL 6 to stop the running
// recording, and only then REPORT -5.
const TransportCase kTransport[] = {
    {"RecordWhenStopped", 0, DoRecord, 0, {"CONTROL 2"}, "RECORDING", 0},
    {"RecordWhenPausedResumes", 2, DoRecord, 0, {"CONTROL 4"}, nullptr, 0},
    {"RecordWhileFlushing", 8, DoRecord, 0, {}, nullptr, 0},
    {"PauseWhenRecording", 1, DoPause, 0, {"CONTROL 3"}, "PAUSED", 0},
    {"PauseWhenPaused", 2, DoPause, 0, {}, nullptr, 0},
    {"StopWhenRecording", 1, DoStop, 0, {"CONTROL 6"}, nullptr, 0},
    {"StopWhenPaused", 2, DoStop, 0, {"CONTROL 6"}, nullptr, 0},
    {"StopWhenStopped", 0, DoStop, 0, {}, "STOPPED", 0},
    {"StopWhenCued", 4, DoStop, 0, {}, nullptr, 0},
    {"CueWhenStopped", 0, DoCue, 0, {"CONTROL 5"}, "CUED", 0},
    {"CueWhileRecording", 1, DoCue, 0, {}, nullptr, win::E_UNEXPECTED},
    {"CueWhilePaused", 2, DoCue, 0, {}, nullptr, win::E_UNEXPECTED},
    {"CueWhileFlushing", 8, DoCue, 0, {}, nullptr, win::E_UNEXPECTED},
    {"RecordRefused", 0, DoRecord, ENC_CTL_RECORD, {"CONTROL 2", "REPORT -5"}, "STOPPED", -5},
    {"ResumeRefused", 2, DoRecord, ENC_CTL_RESUME, {"CONTROL 4", "REPORT -5"}, "STOPPED", -5},
    {"PauseRefusedStops", 1, DoPause, ENC_CTL_PAUSE, {"CONTROL 3", "CONTROL 6", "REPORT -5"},
     "STOPPED", -5},
    {"CueRefused", 0, DoCue, ENC_CTL_CUE, {"CONTROL 5", "REPORT -5"}, "STOPPED", -5},
};

class Transport : public FakeEncoderTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(Transport, SendsWhatTheStateAllowsAndRaisesRefusals)
{
    const TransportCase& c = GetParam();
    OpenQuiet();
    // Gives the output a name first, so that a record from the stopped state does not fail for
    // want of a file and hide the transport result.
    ASSERT_EQ(encoder.OpenOutput(Path("T")), 0);
    fake.SetState(c.driverState);
    if (c.refuse)
        fake.Always(ENC_DRV_CONTROL, c.refuse, -5);
    SetEncodingActive();
    // No case expects 1, so a command that never ran cannot pass by accident.
    win::HRESULT r = 1;
    host->Run([&] { r = c.command(encoder); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(TransportLog(), c.sent);
    if (c.shown) {
        EXPECT_TRUE(reports.WaitForState(c.shown)) << reports.LastStateText();
    }
    // Only a code from the driver counts as a refusal: -5 sets the error event and ends the
    // encoding. E_UNEXPECTED is negative too, but it is the encoder's own answer and must leave
    // both untouched.
    const bool refused = c.result < 0 && c.result != win::E_UNEXPECTED;
    EXPECT_EQ(win::IsEventSet(errorEvent), refused);
    EXPECT_EQ(IsEncodingActive() != 0, !refused);
}

INSTANTIATE_TEST_SUITE_P(EachState, Transport, ::testing::ValuesIn(kTransport),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a known state no command can be chosen, so the failed query must end the call rather
// than let a default state through.
TEST_F(FakeEncoderTest, AFailedStateQueryEndsEveryCommandWithoutSendingIt)
{
    OpenQuiet();
    fake.Always(ENC_DRV_QUERY, ENC_QUERY_STATE, -1);
    for (auto command : {DoRecord, DoPause, DoStop, DoCue})
        EXPECT_EQ(command(encoder), win::E_UNEXPECTED);
    EXPECT_TRUE(TransportLog().empty());
}

TEST_F(FakeEncoderTest, RecordsWithTheStartBlockInItsByteLayout)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Block")), 0);
    EncoderStartBlock block;
    block.stopAtMarkOut = 0; // an "APPEND" clip follows
    block.startTimecode = 0x01020113;
    block.markIn = 0x01020304;
    block.markOut = 0x01020D04;
    ASSERT_EQ(encoder.Record(&block), 0);
    const auto records = fake.Calls(ENC_DRV_CONTROL);
    // The opening sends a CONTROL of its own, so a count of one also relies on OpenQuiet leaving
    // that call out of the log.
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0].block.has_value());
    // The values lie in little-endian order: startTimecode 0x01020113 is 13 01 02 01 at offset 12,
    // markIn 0x01020304 is 04 03 02 01 at offset 16, and markOut 0x01020D04 is 04 0D 02 01 at
    // offset 20. The bytes before and after them are zero for this block. A changed member order
    // or padding breaks the comparison.
    const std::uint8_t expected[28] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x13, 1, 2, 1,
                                       4, 3, 2, 1, 4, 0x0D, 2, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&*records[0].block, expected, sizeof expected), 0);
}

// The two output switches and the state text they should lead to once a record is accepted.
struct OutputCase {
    const char* name;
    bool fileOutput, preview;
    const char* shown;
};

class RecordOutputs : public FakeEncoderTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(RecordOutputs, TheRecordingStateFollowsFileOutputAndPreview)
{
    const OutputCase& c = GetParam();
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Out")), 0);
    ASSERT_EQ(encoder.CloseOutput(), 0); // the base name stays; no file yet
    host->Run([&] {
        // The switches are set while no file is open, so it is Record that has to act on them.
        encoder.OnSetFileOutput(c.fileOutput ? 8 : 0);
        encoder.OnSetPreview(c.preview ? 8 : 0);
    });
    ASSERT_EQ(encoder.Record(), 0);
    EXPECT_TRUE(reports.WaitForState(c.shown)) << reports.LastStateText();
    // The file appears only if file output is on, which shows that Record opened it from the
    // remembered base name.
    EXPECT_EQ(fs::exists(Path("Out.mpg")), c.fileOutput);
    fake.QueueBuffer(0, Bytes("data"));
    host->Run([&] { encoder.OnDriverDataReady(); });
    // Four is the length of "data". With preview off the buffer is still taken from the driver,
    // but none of it may reach the preview.
    EXPECT_EQ(preview.Bytes().size(), c.preview ? 4u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RecordOutputs,
    ::testing::Values(OutputCase{"FileOnly", true, false, "RECORDING"},
                      OutputCase{"PreviewOnly", false, true, "PREVIEW ONLY"},
                      OutputCase{"Neither", false, false, "TEST MODE"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the failure comes from the file system and not from the driver, yet it has the same
// effects: a negative result, the error event, STOPPED on display and the encoding ended.
TEST_F(FakeEncoderTest, ARecordWhoseFilesCannotBeOpenedFailsAsARefusal)
{
    OpenQuiet();
    EXPECT_NE(encoder.OpenOutput(Path("missing/folder/X")), 0);
    SetEncodingActive();
    EXPECT_LT(encoder.Record(), 0);
    // The files are opened before the driver is told to record, so a failed open must leave the
    // driver without any command.
    EXPECT_TRUE(TransportLog().empty());
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    EXPECT_TRUE(win::IsEventSet(errorEvent));
    EXPECT_FALSE(IsEncodingActive());
}

TEST_F(FakeEncoderTest, StopRepeatsWhileTheDriverFlushesAndShowsFlushing)
{
    OpenQuiet();
    fake.SetState(ENC_DRIVER_RECORDING);
    // Successive state queries get these answers in turn: the first lets the stop go out, the
    // later ones show the driver still flushing.
    fake.QueueStates({ENC_DRIVER_RECORDING, ENC_DRIVER_FLUSHING, ENC_DRIVER_FLUSHING});
    // Two stops are answered with -3 and the third is accepted, which gives the three CONTROL 6
    // entries below.
    fake.Script(ENC_DRV_CONTROL, ENC_CTL_STOP, {-3, -3});
    EXPECT_EQ(encoder.Stop(), 0);
    EXPECT_EQ(TransportLog(), (std::vector<std::string>{"CONTROL 6", "CONTROL 6", "CONTROL 6"}));
    EXPECT_TRUE(reports.WaitForState("FLUSHING"));
    // A -3 that is overcome by a retry is no error, so neither the event nor a REPORT may appear.
    EXPECT_FALSE(win::IsEventSet(errorEvent));
    EXPECT_TRUE(encoder.IsBusy());
    EXPECT_TRUE(encoder.IsBusyOrInitializing());
}

TEST_F(FakeEncoderTest, AStopRefusedWithoutEndGivesUpWithinItsBound)
{
    OpenQuiet();
    fake.SetState(ENC_DRIVER_RECORDING);
    // Unlike the scripted replies in the test above, this answer never runs out, so only the
    // encoder's own time limit can end the retries.
    fake.Always(ENC_DRV_CONTROL, ENC_CTL_STOP, -3);
    EXPECT_EQ(encoder.Stop(), -3);
    const auto log = TransportLog();
    // The least that proves a retry: two stops and the final report. The report is the entry taken
    // off again when the tries are counted below.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.back(), "REPORT -3");
    // The tries are spaced, not a busy loop.
    EXPECT_LE(log.size() - 1, CEncoder::kStopBoundMs / CEncoder::kStopRetryMs + 1);
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    EXPECT_TRUE(win::IsEventSet(errorEvent));
    fake.Always(ENC_DRV_CONTROL, ENC_CTL_STOP, 0); // lets the window close at once
}

// The data-ready loop.

TEST_F(FakeEncoderTest, EveryBufferGoesToPreviewAndItsStreamFileAndIsReleasedOnce)
{
    OpenQuiet();
    // The multiplexer type is set before the output is opened, because it decides that two stream
    // files are created and not a single .mpg.
    fake.SetParam(ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_AV_SPLIT);
    ASSERT_EQ(encoder.OpenOutput(Path("Split")), 0);
    host->Run([&] { encoder.OnSetPreview(8); });
    ASSERT_EQ(encoder.Record(), 0);
    std::vector<DriverBufferDesc*> descs{fake.QueueBuffer(0, Bytes("abc")),
                                         fake.QueueBuffer(1, Bytes("xy")),
                                         fake.QueueBuffer(0, Bytes("def"))};
    // A single data-ready call must drain all three buffers; no second one follows.
    host->Run([&] { encoder.OnDriverDataReady(); });
    for (auto* d : descs)
        EXPECT_EQ(fake.Releases(d), 1);
    EXPECT_EQ(fake.BadReleases(), 0);
    EXPECT_EQ(preview.Events(),
              (std::vector<std::string>{"buffer 3", "buffer 2", "buffer 3"}));
    EXPECT_EQ(preview.Bytes(), Bytes("abcxydef"));
    // The driver must read as stopped when the notification is handled. The files are compared
    // after that, once they have been closed.
    fake.SetState(ENC_DRIVER_STOPPED);
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });
    // Stream 0 brought "abc" and "def", stream 1 brought "xy". The preview got the three in
    // arrival order, while the files separate them by stream.
    EXPECT_EQ(ReadFile(Path("Split.mpv")), Bytes("abcdef"));
    EXPECT_EQ(ReadFile(Path("Split.mpa")), Bytes("xy"));
    EXPECT_EQ(preview.Events().back(), "stop");
}

TEST_F(FakeEncoderTest, BrokenDescriptorsAreReleasedAndDroppedAndTheLoopGoesOn)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Broken")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    // Drops the CONTROL 2 of the record, so that the empty transport log below means the bad
    // descriptors caused no stop.
    fake.ClearCalls();
    static const std::uint8_t junk[16] = {};
    DriverBufferDesc noData;
    noData.length = 10;
    DriverBufferDesc huge;
    huge.data = junk;
    // One byte over the limit, with only 16 bytes behind the pointer. The length has to be
    // rejected before the data is read, or the write would run past the array.
    huge.length = CEncoderDriver::kMaxBufferLength + 1;
    DriverBufferDesc badStream;
    badStream.data = junk;
    badStream.length = 4;
    // An index with no stream behind it; it must be rejected before it is used to pick a file.
    badStream.streamIndex = 3;
    std::vector<DriverBufferDesc*> descs{fake.QueueDescriptor(noData), fake.QueueDescriptor(huge),
                                         fake.QueueDescriptor(badStream),
                                         fake.QueueBuffer(0, Bytes("good"))};
    // The good buffer is queued last, so its bytes reach the file only if the loop carries on past
    // the three broken ones.
    host->Run([&] { encoder.OnDriverDataReady(); });
    for (auto* d : descs)
        EXPECT_EQ(fake.Releases(d), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(TransportLog().empty());
    ASSERT_EQ(encoder.CloseOutput(), 0);
    EXPECT_EQ(ReadFile(Path("Broken.mpg")), Bytes("good"));
}

TEST_F(FakeEncoderTest, AFullDiskStopsTheEncoderClosesTheFilesAndTellsTheOperator)
{
    OpenQuiet();
    // Writes to /dev/full fail with "no space left on device". The link makes the output's
    // ordinary file name lead there.
    fs::create_symlink("/dev/full", Path("Full.mpg"));
    // The link already exists under the output name. With this disposition no overwrite question
    // comes up, which would otherwise add to the boxes counted below.
    encoder.SetOutputDisposition(CMpegOutput::DISPOSITION_CREATE_ALWAYS);
    ASSERT_EQ(encoder.OpenOutput(Path("Full")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    SetEncodingActive();
    auto* first = fake.QueueBuffer(0, Bytes("one"));
    auto* second = fake.QueueBuffer(0, Bytes("two"));
    host->Run([&] { encoder.OnDriverDataReady(); });

    EXPECT_EQ(fake.Releases(first), 1);
    EXPECT_EQ(fake.Waiting(), 1); // the rest stays with the driver
    // The stop is sent but no REPORT is, since the disk failed and not the driver.
    EXPECT_EQ(TransportLog(), (std::vector<std::string>{"CONTROL 2", "CONTROL 6"}));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, win::BoxRequest::Kind::Beep);
    EXPECT_EQ(shown[1].text, "Disk full -- recording terminated");
    EXPECT_EQ(shown[1].caption, "Disk full");
    EXPECT_EQ(shown[1].owner, reports.Main()); // over the owner window
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    auto texts = reports.StateTexts();
    // ABORTING is passed through on the way to STOPPED, so it is looked up in the history and not
    // awaited as the last state.
    EXPECT_NE(std::find(texts.begin(), texts.end(), Padded("ABORTING")), texts.end());
    EXPECT_FALSE(IsEncodingActive());
    // The abort closes the files but leaves the operator's file output setting on for the next
    // recording.
    EXPECT_TRUE(encoder.IsFileOutputEnabled());

    // The files are closed: later buffers are released and dropped without another word.
    auto* late = fake.QueueBuffer(0, Bytes("late"));
    host->Run([&] { encoder.OnDriverDataReady(); });
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });
    // The buffer that was left with the driver when the loop broke off is collected now, so
    // nothing stays outstanding.
    EXPECT_EQ(fake.Releases(second), 1);
    EXPECT_EQ(fake.Releases(late), 1);
    EXPECT_EQ(fake.Outstanding(), 0);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(TransportLog().back(), "CONTROL 7");
}

// Whoever waits for ready may open the file at once. The order therefore has to be: drain the
// driver, write and close the file, acknowledge the stop, and only then set the event.
TEST_F(FakeEncoderTest, TheStoppedNotificationWritesEverythingBeforeItSignalsReady)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Tail")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STARTED); });
    EXPECT_FALSE(win::IsEventSet(readyEvent));
    fake.QueueBuffer(0, Bytes("head-"));
    fake.QueueBuffer(0, Bytes("tail"));
    fake.SetState(ENC_DRIVER_STOPPED);
    // Starts out true, and the file copy starts out empty, so a missing acknowledgement fails both
    // checks below.
    bool readyAtAck = true;
    std::vector<std::uint8_t> fileAtAck;
    // Looks at the event and the file from inside the driver call, the one moment when the order
    // of the steps can be seen.
    fake.OnCall([&](const DriverCall& call) {
        if (call.msg == ENC_DRV_CONTROL && call.Code() == ENC_CTL_STOPPED_ACK) {
            readyAtAck = win::IsEventSet(readyEvent);
            fileAtAck = ReadFile(Path("Tail.mpg"));
        }
    });
    // A cue now would cut the clip's tail off: refused until the stop has been handled.
    EXPECT_EQ(encoder.Cue(true), win::E_UNEXPECTED);
    EXPECT_EQ(encoder.Record(), win::E_UNEXPECTED);
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });
    // The callback refers to locals of this test, and closing the encoder later makes further
    // driver calls, so it is removed here.
    fake.OnCall({});
    EXPECT_FALSE(readyAtAck);
    EXPECT_EQ(fileAtAck, Bytes("head-tail"));
    EXPECT_TRUE(win::IsEventSet(readyEvent));
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    EXPECT_EQ(fake.Outstanding(), 0);
}

TEST_F(FakeEncoderTest, ARecordingStoppedBeforeAnyDataLeavesNoFile)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Empty")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    EXPECT_TRUE(fs::exists(Path("Empty.mpg")));
    ASSERT_EQ(encoder.Stop(), 0);
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });
    // The record did create the file, so it is the stop that has to remove it when nothing was
    // written.
    EXPECT_FALSE(fs::exists(Path("Empty.mpg")));
}

TEST_F(FakeEncoderTest, ACueWhileRecordingLeavesTheRunningFilesAlone)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Run")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    fake.QueueBuffer(0, Bytes("before "));
    host->Run([&] { encoder.OnDriverDataReady(); });
    // The refusal alone is not enough: a cue that closed or reopened the output before it checked
    // the state would lose "before " or "after".
    EXPECT_EQ(encoder.Cue(true), win::E_UNEXPECTED);
    fake.QueueBuffer(0, Bytes("after"));
    host->Run([&] { encoder.OnDriverDataReady(); });
    fake.SetState(ENC_DRIVER_STOPPED);
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });
    EXPECT_EQ(ReadFile(Path("Run.mpg")), Bytes("before after"));
}

TEST_F(FakeEncoderTest, ClosingTheWindowLetsARunningFlushFinish)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Close")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    fake.QueueBuffer(0, Bytes("tail"));
    // The stop is accepted, then the driver flushes for a while before it reports stopped.
    fake.QueueStates({ENC_DRIVER_RECORDING, ENC_DRIVER_FLUSHING, ENC_DRIVER_FLUSHING,
                      ENC_DRIVER_FLUSHING});
    // No data-ready or state notification is sent by the test, so closing the window must itself
    // stop the driver, wait out the flush, collect the queued buffer and acknowledge the stop
    // before CLOSE.
    host->Destroy();
    EXPECT_EQ(ReadFile(Path("Close.mpg")), Bytes("tail"));
    EXPECT_EQ(fake.Outstanding(), 0);
    const auto log = fake.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "CONTROL 7"), log.end());
    EXPECT_EQ(log.back(), "CLOSE");
}

TEST_F(FakeEncoderTest, TheErrorNotificationAbortsClosesAndReports)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Err")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    SetEncodingActive();
    fake.QueueBuffer(0, Bytes("kept"));
    host->Run([&] { encoder.OnDriverDataReady(); });
    win::LRESULT r = 0;
    // The handler returns the driver's code unchanged.
    host->Run([&] { r = encoder.OnDriverError(-12); });
    EXPECT_EQ(r, -12);
    // Here the report goes out before the stop, the reverse of a refused pause.
    EXPECT_EQ(TransportLog(),
              (std::vector<std::string>{"CONTROL 2", "REPORT -12", "CONTROL 6"}));
    EXPECT_TRUE(win::IsEventSet(errorEvent));
    EXPECT_FALSE(IsEncodingActive());
    // Waits for exactly one message, so that an abort announced twice does not go unnoticed once
    // both have arrived.
    EXPECT_TRUE(reports.WaitFor([&] { return reports.Of(WM_ENCODER_ABORTED).size() == 1; }));
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    auto texts = reports.StateTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), Padded("ABORTING")), texts.end());
    EXPECT_EQ(ReadFile(Path("Err.mpg")), Bytes("kept"));
    auto* late = fake.QueueBuffer(0, Bytes("late"));
    host->Run([&] { encoder.OnDriverDataReady(); });
    EXPECT_EQ(fake.Releases(late), 1);
    EXPECT_EQ(ReadFile(Path("Err.mpg")), Bytes("kept"));
    EXPECT_EQ(boxes.Boxes().size(), 1u); // the beep only
}

// A notification, the state word the encoder holds when it arrives, and the event and display
// expected afterwards.
struct NotifyCase {
    const char* name;
    win::WPARAM transport;
    std::uint16_t wordBefore;
    bool readyAfter;
    const char* shown; // null: the display is left alone
};

class TransportNotify : public FakeEncoderTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(TransportNotify, SetsTheEventsAndTheState)
{
    const NotifyCase& c = GetParam();
    OpenQuiet();
    encoder.SetState(c.wordBefore);
    // Lets the text posted by SetState arrive first. The last check counts on exactly one text
    // being there already.
    ASSERT_TRUE(reports.WaitFor([&] { return reports.StateTexts().size() == 1; }));
    win::SetEvent(errorEvent);
    // Ready starts as the opposite of what is expected, and the error event starts set, so the
    // checks see a change and not a leftover.
    c.readyAfter ? win::ResetEvent(readyEvent) : win::SetEvent(readyEvent);
    host->Run([&] { encoder.OnDriverStateNotify(c.transport); });
    EXPECT_FALSE(win::IsEventSet(errorEvent));
    EXPECT_EQ(win::IsEventSet(readyEvent), c.readyAfter);
    if (c.shown) {
        EXPECT_TRUE(reports.WaitForState(c.shown));
    } else {
        EXPECT_EQ(reports.StateTexts().size(), 1u);
    }
}

// StartedWhileStopped is a start that arrives late: it still clears ready, but it must not bring
// RECORDING back on a display that already shows STOPPED.
INSTANTIATE_TEST_SUITE_P(
    Notifications, TransportNotify,
    ::testing::Values(NotifyCase{"Started", 1, ENCSTATE_STARTING, false, "RECORDING"},
                      NotifyCase{"StartedWhileStopped", 1, ENCSTATE_STOPPED, false, nullptr},
                      NotifyCase{"Paused", 2, ENCSTATE_RECORDING, true, "PAUSED"},
                      NotifyCase{"Stopped", 0, ENCSTATE_RECORDING, true, "STOPPED"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeEncoderTest, ACueRequestedFromAnotherThreadRunsOnTheEncoderThread)
{
    OpenQuiet();
    host->Run([&] { encoder.OnSetPreview(8); });
    // Called directly from the test's thread, without host->Run. The call must still return the
    // result of the cue, so it has to wait for the encoder thread.
    EXPECT_EQ(encoder.Cue(false), 0);
    EXPECT_TRUE(reports.WaitForState("CUED"));
    EXPECT_EQ(TransportLog(), (std::vector<std::string>{"CONTROL 5"}));
    EXPECT_EQ(preview.Events(), (std::vector<std::string>{"start"}));
    EXPECT_EQ(reports.StateTexts(), (std::vector<std::string>{Padded("CUEING"), Padded("CUED")}));
}

TEST_F(FakeEncoderTest, TheDriversCallBackIsAnsweredAtOnceWithTheWholeInstance)
{
    fake.SetInstance(0x12345);
    OpenQuiet();
    ASSERT_TRUE(win::PostMessage(fake.NotifyWindow(), ENC_NOTIFY_CALL_BACK));
    ASSERT_TRUE(reports.WaitFor([&] { return !fake.Calls(ENC_DRV_CALL_BACK).empty(); }));
    // This answer carries all of 0x12345, unlike the control and query messages, which pack it
    // down to 0x2345.
    EXPECT_EQ(fake.Calls(ENC_DRV_CALL_BACK)[0].p1, 0x12345);
}

// After a driver error the stopped notification of the aborted recording may still come: before
// the next recording's files are opened, after they are, or after its record was accepted.
class LateStopped : public FakeEncoderTest, public ::testing::WithParamInterface<int> {};

TEST_P(LateStopped, LeavesTheNextRecordingsFilesAlone)
{
    const int arrivesAfter = GetParam(); // 0 the error, 1 the next open, 2 the next record
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("First")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    host->Run([&] { encoder.OnDriverError(-12); });
    // Called at three points with its step number, but it delivers the notification only at the
    // one the parameter names.
    const auto late = [&](int step) {
        if (step == arrivesAfter)
            host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });
    };
    late(0);
    ASSERT_EQ(encoder.OpenOutput(Path("Second")), 0);
    late(1);
    EXPECT_TRUE(fs::exists(Path("Second.mpg")));
    ASSERT_EQ(encoder.Record(), 0);
    fake.QueueBuffer(0, Bytes("one "));
    host->Run([&] { encoder.OnDriverDataReady(); });
    late(2);
    // For an arrival after the second record, taking the old notification at face value would show
    // STOPPED and close the file before "two" is written.
    EXPECT_FALSE(encoder.IsStopped());
    EXPECT_EQ(encoder.GetStateText(), Padded("RECORDING"));
    fake.QueueBuffer(0, Bytes("two"));
    host->Run([&] { encoder.OnDriverDataReady(); });
    ASSERT_EQ(encoder.Stop(), 0);
    // The same notification now belongs to the second recording, so this time it must close the
    // file and lead to the stopped state.
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });
    EXPECT_TRUE(encoder.IsStopped());
    EXPECT_EQ(ReadFile(Path("Second.mpg")), Bytes("one two"));
}

// Turns the parameter into a readable test name. It indexes the array directly, so a new arrival
// value needs an entry here as well.
std::string ArrivalName(const ::testing::TestParamInfo<int>& info)
{
    static const char* const names[] = {"AfterTheError", "AfterTheNextOpen", "AfterTheNextRecord"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Arrivals, LateStopped, ::testing::Values(0, 1, 2), ArrivalName);

TEST_F(FakeEncoderTest, AFailedCloseIsReportedToTheOperator)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Lost")), 0);
    ASSERT_EQ(encoder.Record(), 0);
    fake.QueueBuffer(0, Bytes("data"));
    host->Run([&] { encoder.OnDriverDataReady(); });
    // The file's descriptor goes behind the output's back, so its close fails.
    const fs::path target = fs::canonical(Path("Lost.mpg"));
    int descriptor = -1;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error_code form returns an empty path instead of throwing when an entry cannot be
        // read. An empty path never equals the target, so such an entry is passed over.
        if (fs::read_symlink(entry.path(), ec) == target)
            descriptor = std::stoi(entry.path().filename().string());
    }
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::close(descriptor), 0);
    ASSERT_EQ(encoder.Stop(), 0);
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });
    const auto shown = boxes.Boxes();
    const bool told = std::any_of(shown.begin(), shown.end(), [](const win::BoxRequest& b) {
        return b.caption == "Output Error" && b.text == "Output device not accepting data!";
    });
    EXPECT_TRUE(told);
    // A failed close must not leave the encoder stuck in recording; it still ends up stopped.
    EXPECT_TRUE(encoder.IsStopped());
}

// Runs `call` on another thread, as a user-interface thread serving its timer while a box is up
// would; true when it finished (it waits for nothing the box holds).
bool Reachable(std::function<void()> call, std::vector<std::future<void>>& pending)
{
    // The future of std::async waits for its task when it is destroyed. Kept in a local, it would
    // hang here whenever the box holds the lock, so the caller keeps it until the box is gone.
    pending.push_back(std::async(std::launch::async, std::move(call)));
    return pending.back().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST_F(FakeEncoderTest, TheFileQuestionsAndTheDialogAreShownWithTheOutputUnlocked)
{
    OpenQuiet();
    std::vector<std::future<void>> pending;
    std::vector<std::string> shown;
    // Runs while a question or dialog is up and calls the encoder from another thread. If the
    // output were locked meanwhile, the call would time out and the entry would end in "
    // (locked)".
    const auto note = [&](const std::string& what) {
        const bool free = Reachable([&] { encoder.PostFileName(); }, pending);
        shown.push_back(what + (free ? "" : " (locked)"));
    };
    const auto previousBox = win::SetBoxHandler([&](const win::BoxRequest& r) {
        // Beeps come through the same handler and are left out of the list.
        if (r.kind == win::BoxRequest::Kind::Box)
            note(r.caption);
        return win::IDYES;
    });
    const auto previousDialog = win::SetFileDialogHandler([&](const win::FileDialogRequest& r) {
        note(r.title);
        return std::optional<std::string>(Path("Taken.mpg"));
    });
    // Writes the file anew before each step, so the overwrite question comes up again. The
    // temporary stream closes at the end of the statement.
    const auto existing = [&] { std::ofstream(Path("Taken.mpg")) << "old"; };

    existing();
    EXPECT_EQ(encoder.OpenOutput(Path("Taken")), 0);
    encoder.CloseOutput();
    existing();
    // This path asks for the name first and gets the same taken file from the dialog, so it adds
    // two entries: the dialog and then the question.
    host->Run([&] { EXPECT_EQ(encoder.OnNewOutputStream(0), 1); });
    encoder.CloseOutput();
    existing();
    EXPECT_EQ(encoder.EnsureOutputOpen(), 1);
    encoder.CloseOutput();
    existing();
    ASSERT_EQ(encoder.Record(), 0); // from STOPPED: opens the files itself
    ASSERT_EQ(encoder.Stop(), 0);
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STOPPED); });

    // The handlers refer to locals of this test and must be put back before those go out of scope.
    win::SetBoxHandler(previousBox);
    win::SetFileDialogHandler(previousDialog);
    // Destroying the futures waits for calls that timed out, so none of them still uses the
    // encoder when the test ends.
    pending.clear();
    // One question from OpenOutput, the dialog and a question from OnNewOutputStream, then one
    // question each from EnsureOutputOpen and Record, none of them marked as locked.
    EXPECT_EQ(shown, (std::vector<std::string>{"File Already Exists", "MPEG Output Save File",
                                               "File Already Exists", "File Already Exists",
                                               "File Already Exists"}));
}

} // namespace
