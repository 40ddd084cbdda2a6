// Frames in the file of a deck roll minus the frames from Mark In to Mark Out (aim 0), for a roll
// whose every time-code frame arrives and for one whose start frames the link never sees. The
// board runs in real time, as it would beside a deck.

#include "src/encoder/EncoderThread.h"
#include "tests/support/SoftwareBoard.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/ApplyToEncoder.h"
#include "src/params/DefaultRecord.h"
#include "src/params/RecordText.h"
#include "src/vlan/VLanManager.h"
#include "src/vlan/VLanMessages.h"
#include "src/vlan/VTR.h"
#include "tools/vlansim/VLanSimulator.h"

#include "platform/win/Tick.h"
#include "platform/win/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Records a simulated deck between two marks and compares the frames in the resulting file with
// the length of the span. Each roll starts a simulator, connects a link to its device, builds the
// deck objects when the link announces its models, and then has the encoder thread run the deck.
// Progress arrives as window messages, so the waits keep a Qt event loop turning. The encoder
// borrows the link and the decks, which fixes the teardown order: encoder, decks, link, simulator.
constexpr int kIn = 18000;  // 00:10:00:00
constexpr int kOut = 18150; // 00:10:05:00
constexpr int kRoll = 30;

// Each pass runs a nested event loop that a timer ends after 5 ms, so messages are delivered
// between two tests of the condition.
bool PumpUntil(const std::function<bool()>& done, int ms)
{
    const std::uint64_t deadline = win::GetTickCount64() + static_cast<std::uint64_t>(ms);
    while (!done()) {
        if (win::GetTickCount64() > deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class Source : public IClipRecordSource {
public:
    bool GetCurrentRecord(ECLRECORD* record) override
    {
        FillDefaultRecord(record);
        SetRecordText(record->szClipName, "Roll");
        return true;
    }
};

// Gives -1 if ffprobe does not start or finish within 60 s. Output that is not a number converts
// to 0, which Roll would turn into 0 - 150 = -150.
int VideoFrames(const fs::path& file)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_frames", "-of", "csv=p=0",
                        QString::fromStdString(file.string())});
    if (!p.waitForFinished(60000))
        return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
}

void NoSettle(std::uint32_t) {}

// One roll; the file's frames less the span, or a large negative number when the roll failed.
int Roll(const std::set<int>& skipped)
{
    vlansim::SimOptions options;
    options.deckNodes = {1};
    // 18000 - 30 - 60 = 17910, so the tape stands 60 frames before the preroll point at 17970.
    options.startFrame = kIn - kRoll - 60;
    vlansim::VLanSimulator sim(options);
    if (!sim.Start())
        return -100000;
    sim.SkipTimecodeFrames(skipped);
    ::setenv("KIVOSTREAM_COM1", sim.DevicePath().c_str(), 1);

    int stopped = 0;
    std::vector<std::unique_ptr<VTR>> decks;
    std::unique_ptr<VLanManager> link;
    win::Window panel([&](const win::Message& msg) -> win::LRESULT {
        if (msg.message == WM_VLAN_STATE && msg.wParam == VLAN_STATE_MODELS_COMPLETE) {
            // Clearing first keeps the list at two entries if the message comes again; index 0 is
            // then the deck at node 1 and index 1 the recorder.
            decks.clear();
            decks.push_back(std::make_unique<VTR>(1));
            decks.back()->SetIndex(1);
            decks.push_back(std::make_unique<VTR>(VLanManager::kRecorderNode));
            decks.back()->SetIndex(VLanManager::kRecorderNode);
            decks.back()->SetRole(5);
        }
        return 0;
    });
    win::Window ecl([&](const win::Message& msg) -> win::LRESULT {
        if (msg.message == WM_ENCODING_STOPPED)
            ++stopped;
        return 0;
    });
    // Needs the panel's handle, and the environment variable must already name the simulator's
    // device.
    link = std::make_unique<VLanManager>(1, 384, panel.Handle());
    // The size is tested first, so decks[0] is not touched while the list is still empty.
    if (!PumpUntil([&] { return decks.size() == 2 && decks[0]->GetReportedType() == 1; }, 10000))
        return -100001;
    VTR* deck = decks[0].get();
    deck->SetInPoint(CTimeCode(kIn, 1));
    deck->SetOutPoint(CTimeCode(kOut, 1));
    deck->SetPreroll(CTimeCode(kRoll, 1));
    deck->SetPostroll(CTimeCode(kRoll, 1));

    Source source;
    // This value stays if the encoder does not get ready, or does not stop in time; -100000 and
    // -100001 stand for the simulator and the deck.
    int result = -100002;
    {
        // The inner scope destroys the thread while the source, link and decks it was given
        // pointers to still exist.
        CEncoderThread thread;
        thread.SetEclWindow(ecl.Handle());
        thread.SetTapedeckWindow(panel.Handle());
        thread.SetTapedeckVisible(true);
        thread.Resume();
        thread.SetEclTable(&source);
        thread.SetVLanManager(link.get());
        thread.SetRecorderVtr(decks[1].get());
        if (PumpUntil([&] { return thread.Sequencer().IsStarted() && thread.IsEncoderStopped(); },
                      10000) &&
            thread.WaitUntilRunning(10000)) {
            thread.StartEncode(ENCTYPE_VTR, deck);
            // Needs both the stop message and an idle encoder before the file is counted. The span
            // is 150 frames, so a file of 148 gives -2 and one of 152 gives 2.
            if (PumpUntil([&] { return stopped == 1 && thread.IsEncoderStopped(); }, 60000))
                result = VideoFrames("Stream.mpg") - (kOut - kIn);
        }
    }
    decks.clear();
    link.reset();
    sim.Stop();
    // The next roll uses the same name and must not count a leftover file.
    fs::remove("Stream.mpg");
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("kivbatch-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Roll looks for Stream.mpg by relative path, so the working directory has to be set before
    // the first roll.
    fs::current_path(dir);
    ::unsetenv("KIVBOARD_UNPACED");
    UseSoftwareBoard();
    SetCueSettleWait(&NoSettle);
    std::printf("deck_roll_frames_off: %d frames\n", Roll({}));
    std::printf("deck_roll_late_start_frames_off: %d frames\n", Roll({15, 16}));
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
    return 0;
}
