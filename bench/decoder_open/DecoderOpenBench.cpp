// Time from Open to the first picture on the decoder's monitor when a file is played: the
// switch's Open and Play, then the GUI thread until the monitor shows a picture.
// Usage: bench_decoder_open [file.mpg]; without a file, an MPEG-2 program stream is made.

#include "platform/decoder/Monitor.h"
#include "src/player/DecoderManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 10;

QString MakeFile(const QTemporaryDir& dir)
{
    const QString path = dir.path() + "/program.mpg";
    const QStringList args = {"-nostdin", "-loglevel", "error", "-y",
                              "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=20",
                              "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=20",
                              "-c:v", "mpeg2video", "-b:v", "6M", "-c:a", "mp2", "-f", "vob", path};
    return QProcess::execute("ffmpeg", args) == 0 ? path : QString();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : MakeFile(dir);
    if (file.isEmpty()) {
        std::fprintf(stderr, "no file to play\n");
        return 1;
    }
    std::vector<double> ms;
    CDecoderManager manager;
    for (int run = 0; run < kRuns; ++run) {
        decoder::ResetMonitorStats();
        QElapsedTimer timer;
        timer.start();
        if (!manager.Open(file.toStdString(), 0, QRect(), true)) {
            std::fprintf(stderr, "open failed\n");
            return 1;
        }
        manager.Play();
        while (decoder::GetMonitorStats().picturesShown == 0 && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        }
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        manager.Close();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("decoder_open_to_first_frame_median: %.1f ms\n", ms[ms.size() / 2]);
    std::printf("decoder_open_to_first_frame_max: %.1f ms\n", ms.back());
    return 0;
}
