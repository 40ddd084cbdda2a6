// The ECL engine with the software board in real time:
// - a five-clip "Scheduler Only" batch, two files joined by "APPEND": how far after each clip's
//   Time On the encoder records (ms), and how many frames the files lack against their spans
//   (frames per "APPEND" join);
// - the process's CPU while the engine waits for a Time On a minute ahead (% of one core).

#include "src/ecl/EclEncodeEngine.h"
#include "tests/support/SoftwareBoard.h"
#include "src/ecl/EclEngineMessages.h"
#include "src/ecl/EclFileIo.h"
#include "src/ecl/EclFormat.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderThread.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/DefaultRecord.h"
#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"
#include "tests/platform/win/LoopThread.h"

#include "platform/win/Window.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

// Drives an encoder thread on the software board through two record lists, one recorded to the end
// and one left waiting for its start time. Each list is written to a file whose path goes to the
// encoder thread, and the thread's messages come back to a Listener window, which stamps state
// texts with the wall clock. Lateness is the stamp minus the scheduled time; lost frames are
// counted in the finished files once the encoder thread is gone. The pointer here keeps a
// reference to KivPostMessage in the binary, though nothing below uses it.
[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

namespace fs = std::filesystem;
constexpr int kFps = 30;

// Uses the system clock because the schedule is in calendar time; a steady clock could not be
// compared with a Time On.
std::int64_t WallMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Every state text and ECL message, stamped on arrival.
class Listener {
public:
    Listener()
        : m_thread([this](const win::Message& m) {
              std::lock_guard lock(m_mutex);
              // The payload has to hold a std::string, as any_cast throws on any other type.
              if (m.message == WM_ENCODER_STATE_TEXT)
                  m_states.emplace_back(WallMs(), std::any_cast<std::string>(m.payload));
              if (m.message == WM_ECL_BATCH_FINISHED)
                  m_finished = true;
              return win::LRESULT{0};
          })
    {
    }
    win::HWND Hwnd() const { return m_thread.Hwnd(); }
    bool Finished()
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    // Hands out a copy made under the lock, so the caller can search it while messages still
    // arrive.
    std::vector<std::pair<std::int64_t, std::string>> States()
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::int64_t, std::string>> m_states;
    bool m_finished = false;
    // Declared last, so it is constructed after the mutex, list and flag its handler uses, and
    // destroyed before them.
    LoopThread m_thread;
};

// The defaults go in first, since filling them later would overwrite the name, mode and times set
// here.
ECLRECORD Clip(const std::string& name, std::time_t on, std::time_t off)
{
    ECLRECORD r{};
    FillDefaultRecord(&r);
    SetRecordText(r.szClipName, name);
    SetRecordText(r.szEncodeMode, "Scheduler Only");
    CScheduleTimeType t;
    t.SetTime(on);
    SetRecordText(r.szTimeOn, t.GetText());
    t.SetTime(off);
    SetRecordText(r.szTimeOff, t.GetText());
    return r;
}

// Has ffprobe count the frames by decoding them instead of relying on a header; -1 means it could
// not be run or printed no number.
int CountFrames(const std::string& path)
{
    const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=nb_read_frames -of csv=p=0 '" + path + "'";
    int frames = -1;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%d", &frames) != 1)
            frames = -1;
        ::pclose(p);
    }
    return frames;
}

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<CEncoderThread> StartEncoder(Listener& listener)
{
    auto thread = std::make_unique<CEncoderThread>();
    thread->SetStateWnd(listener.Hwnd());
    thread->SetOwnerWnd(listener.Hwnd());
    thread->SetEclWindow(listener.Hwnd());
    thread->Resume();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A thread id of 0 counts as not yet started, even if the encoder already reports itself
    // stopped.
    while ((!thread->IsEncoderStopped() || thread->ThreadId() == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return thread;
}

void Start(CEncoderThread& thread, const std::vector<ECLRECORD>& clips, const std::string& path)
{
    ecl::WriteFileReplacing(path, ecl::WriteEclBuffer(clips));
    thread.StartEncode(ENCTYPE_ECL, path);
}

void ScheduledBatch(const fs::path& dir)
{
    // Declared before the thread, so the window that receives its messages outlives it.
    Listener listener;
    auto thread = StartEncoder(listener);
    // Two files: A with two joins, B with one; 2 s spans, 2 s apart.
    const std::time_t t0 = static_cast<std::time_t>(WallMs() / 1000) + 3;
    std::vector<ECLRECORD> clips;
    const char* names[] = {"A", "APPEND", "APPEND", "B", "APPEND"};
    // Clip i runs from t0 + 4i to t0 + 4i + 2: the first from 0 to 2 s, the last from 16 to 18 s,
    // well inside the 60 s limit below.
    for (int i = 0; i < 5; ++i)
        clips.push_back(Clip(names[i], t0 + 4 * i, t0 + 4 * i + 2));
    Start(*thread, clips, (dir / "five.ecl").string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!listener.Finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    thread.reset(); // the last file is finished and closed

    // The first "RECORDING" after each Time On.
    const auto states = listener.States();
    double worst = 0, sum = 0;
    for (int i = 0; i < 5; ++i) {
        const std::int64_t on = (std::int64_t{t0} + 4 * i) * 1000;
        // Starts looking 1 s before the Time On, so an early start shows as a negative figure. For
        // clip 1, due at t0 + 4 s, texts from t0 + 3 s count, which leaves out the one clip 0 gave
        // near t0.
        const auto it = std::find_if(states.begin(), states.end(), [&](const auto& s) {
            return s.first >= on - 1000 && s.second.rfind("RECORDING", 0) == 0;
        });
        // A clip with no matching text gives NaN, which carries through the sum into the mean.
        const double late = it == states.end() ? NAN : double(it->first - on);
        std::printf("clip%d_time_on_to_recording: %.1f ms\n", i, late);
        worst = std::max(worst, std::fabs(late));
        sum += late;
    }
    std::printf("time_on_to_recording_mean: %.1f ms\n", sum / 5);
    std::printf("time_on_to_recording_worst: %.1f ms\n", worst);
    const int a = CountFrames((dir / "A.mpg").string());
    const int b = CountFrames((dir / "B.mpg").string());
    std::printf("file_a_frames: %d frames (spans %d)\n", a, 3 * 2 * kFps);
    std::printf("file_b_frames: %d frames (spans %d)\n", b, 2 * 2 * kFps);
    // The spans come to 180 and 120 frames, and the two files hold three joins together: with 174
    // and 117 frames found, (6 + 3) / 3 gives 3.0.
    std::printf("frames_lost_per_append_join: %.1f frames\n",
                ((3 * 2 * kFps - a) + (2 * 2 * kFps - b)) / 3.0);
}

void WaitingCpu(const fs::path& dir)
{
    Listener listener;
    auto thread = StartEncoder(listener);
    // The 3 s of settling and 15 s of measuring end long before this time, so no recording falls
    // into the figure.
    const std::time_t on = static_cast<std::time_t>(WallMs() / 1000) + 60;
    Start(*thread, {Clip("Later", on, on + 10)}, (dir / "later.ecl").string());
    // Past the load and the cue, into the wait.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(15));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::printf("waiting_for_time_on_cpu: %.3f %% of a core (whole process, cued board)\n",
                100.0 * cpu / wall);
    // The batch is still waiting for its Time On, so the engine is told to quit before the thread
    // and the listener are destroyed.
    thread->EclEngine().Quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("kivbatch-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    UseSoftwareBoard();
    // The schedule runs on the wall clock, so a setting inherited from the shell must not let the
    // board run unpaced.
    unsetenv("KIVBOARD_UNPACED");
    ScheduledBatch(dir);
    WaitingCpu(dir);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
