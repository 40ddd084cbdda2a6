// The media filter graph player: time from Open to the first picture painted in its owner window
// when a file is played, and the time of an exact seek; beside them the decoder stand-in's time
// from Open to its first picture on the same file.
// Usage: bench_activemovie [file.mpg]; without a file, an MPEG-2 program stream is made.

#include "platform/activemovie/RendererStats.h"
#include "platform/decoder/Monitor.h"
#include "src/player/ActiveMovieFilter.h"
#include "src/player/DecoderManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times two players on the same clip, ten opens each, from just before Open until a shown-picture
// counter rises above zero. Those counters live outside the player objects, so each run resets
// them before opening, and the wait pumps Qt events so that painting can go on. Exact seeks are
// timed in the first media player run only. The samples collect in vectors, which Print reduces to
// a median and a maximum.
constexpr int kRuns = 10;
constexpr int kSeeks = 20;

// Gives an empty path when ffmpeg cannot be started or exits with an error, which main reports as
// having nothing to play.
QString MakeFile(const QTemporaryDir& dir)
{
    const QString path = dir.path() + "/program.mpg";
    const QStringList args = {"-nostdin", "-loglevel", "error", "-y",
                              "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=20",
                              "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=20",
                              "-c:v", "mpeg2video", "-b:v", "6M", "-c:a", "mp2", "-f", "vob", path};
    return QProcess::execute("ffmpeg", args) == 0 ? path : QString();
}

// The condition is tested before the clock, and the short sleep adds some 0.2 ms of granularity to
// times measured through it.
bool Until(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Works on its own copy, so sorting leaves the caller's order alone; it needs at least one sample.
// With 10 samples the median is index 5, the upper of the two middle values.
void Print(const char* name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s_median: %.1f ms\n", name, ms[ms.size() / 2]);
    std::printf("%s_max: %.1f ms\n", name, ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the fallback has to be set
    // before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : MakeFile(dir);
    if (file.isEmpty()) {
        std::fprintf(stderr, "no file to play\n");
        return 1;
    }
    const std::string path = file.toStdString();

    QWidget owner;
    owner.resize(720, 480);
    owner.show();
    std::vector<double> open, seek;
    for (int run = 0; run < kRuns; ++run) {
        CActiveMovieFilter player;
        // Without the reset, the previous run's pictures would satisfy the wait at once.
        am::ResetRendererStats();
        QElapsedTimer timer;
        timer.start();
        if (!player.Open(path, owner.winId(), 0, 0, 720, 480, true)) {
            std::fprintf(stderr, "media player: open failed\n");
            return 1;
        }
        player.Play();
        if (!Until([] { return am::GetRendererStats().picturesShown > 0; })) {
            std::fprintf(stderr, "media player: no picture\n");
            return 1;
        }
        open.push_back(Ms(timer));
        if (run == 0) {
            player.Pause();
            const double length = player.GetDuration();
            for (int i = 0; i < kSeeks; ++i) {
                // Spread over the file, out of order, so each seek goes somewhere new.
                const double target = length * ((i * 7) % kSeeks) / kSeeks;
                timer.restart();
                player.SeekExact(target);
                seek.push_back(Ms(timer));
            }
        }
    }

    std::vector<double> board;
    {
        CDecoderManager manager;
        for (int run = 0; run < kRuns; ++run) {
            decoder::ResetMonitorStats();
            QElapsedTimer timer;
            timer.start();
            if (!manager.Open(path, 0, QRect(), true)) {
                std::fprintf(stderr, "decoder: open failed\n");
                return 1;
            }
            manager.Play();
            Until([] { return decoder::GetMonitorStats().picturesShown > 0; });
            board.push_back(Ms(timer));
            manager.Close();
        }
    }

    Print("activemovie_open_to_first_picture", open);
    Print("activemovie_seek_exact", seek);
    Print("decoder_open_to_first_picture", board);
    return 0;
}
