/*
 * Makes the test clips by handing ffmpeg's built-in picture and tone sources to its command line,
 * and provides a lock path and a polling wait. Path turns a kind into a file name and arguments,
 * returns the file at once if it is already there, and otherwise blocks until ffmpeg has written
 * it. The file name is the only link between runs, so processes that share the fixture folder
 * share the clips.
 */
#include "tests/platform/decoder/MpegFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace fixtures {

namespace {

struct Recipe {
    const char* name;
    // Goes between the general options and the output path. It has to name the container with -f,
    // because the output is first written under a name ending in .part, from which ffmpeg cannot
    // tell the format.
    QStringList args;
};

const QStringList kNtscVideo = {"-f", "lavfi", "-i", "testsrc=size=352x240:rate=30000/1001:duration=2"};
const QStringList kPalVideo = {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=2"};
const QStringList kTone = {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=2"};

Recipe RecipeFor(Mpeg kind)
{
    switch (kind) {
    case Mpeg::System:
        return {"system.mpg", kNtscVideo + kTone + QStringList{"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}};
    case Mpeg::Program:
        return {"program.mpg", kPalVideo + kTone + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}};
    case Mpeg::VideoCd:
        return {"vcd.mpg", kNtscVideo + kTone + QStringList{"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "vcd"}};
    case Mpeg::Transport:
        // Each -streamid pairs an output stream index with its PID: stream 0 is the video, stream
        // 1 the audio.
        return {"transport.mpg",
                kNtscVideo + kTone +
                    QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts",
                                "-mpegts_pmt_start_pid", "0x100", "-streamid", "0:0x1E1",
                                "-streamid", "1:0x1C1"}};
    case Mpeg::Video:
        // The semicolon before the frames field is what makes ffmpeg write drop-frame time codes.
        return {"video.mpv", kNtscVideo + QStringList{"-c:v", "mpeg2video", "-timecode",
                                                      "00:00:00;00", "-f", "mpeg2video"}};
    case Mpeg::Audio:
        return {"audio.mpa", kTone + QStringList{"-c:a", "mp2", "-f", "mp2"}};
    case Mpeg::VideoOnlySystem:
        return {"video-only.mpg", kNtscVideo + QStringList{"-an", "-c:v", "mpeg1video", "-f", "mpeg"}};
    }
    throw std::logic_error("unknown fixture");
}

} // namespace

std::string Path(Mpeg kind)
{
    const Recipe recipe = RecipeFor(kind);
    const QString dir = QStringLiteral(KIV_FIXTURE_DIR);
    QDir().mkpath(dir);
    const QString path = dir + "/" + recipe.name;
    // Only the name is checked, so after a change to a recipe the old file stays in use until it
    // is deleted.
    if (QFile::exists(path)) return path.toStdString();
    // Written aside and renamed, so test processes running side by side never read half a file.
    const QString partial = path + "." + QString::number(::getpid()) + ".part";
    QStringList args = {"-nostdin", "-loglevel", "error", "-y"};
    args += recipe.args;
    args << partial;
    if (QProcess::execute("ffmpeg", args) != 0) throw std::runtime_error("ffmpeg failed");
    // QFile::rename does not replace an existing file. If another process finished first, its file
    // stays and the remove below discards this process's copy; after a successful rename there is
    // nothing left to remove.
    QFile::rename(partial, path);
    QFile::remove(partial);
    return path.toStdString();
}

void UsePrivateBoardLock()
{
    static const std::string path = QDir::tempPath().toStdString() + "/kiv-decoder-test-" +
                                    std::to_string(::getpid()) + ".lock";
    // Registers the cleanup once, however often the function is called. The path is constructed
    // before the handler is registered, so at exit the handler runs before the string is
    // destroyed.
    static const bool once = [] {
        std::atexit([] { ::unlink(path.c_str()); });
        return true;
    }();
    (void)once;
    ::setenv("KIVOSTREAM_DECODER_LOCK", path.c_str(), 1);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it is tried at least once even with a
    // timeout of 0, and a condition met during the last round of events still counts.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace fixtures
