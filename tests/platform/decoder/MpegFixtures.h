#pragma once
// Small MPEG files in each form the encoder board writes, made with the ffmpeg CLI on first use
// and kept in the build tree; plus the waits and the private board lock the decoder tests share.

#include <functional>
#include <string>

namespace fixtures {

enum class Mpeg {
    System,          // MPEG-1 system stream, 29.97 fps, video 0xE0 + audio 0xC0
    Program,         // MPEG-2 program stream, 25 fps
    VideoCd,         // Video CD
    Transport,       // MPEG-2 transport, video PID 0x1E1, audio PID 0x1C1
    Video,           // MPEG-2 video elementary stream, 29.97 fps, drop-frame time codes
    Audio,           // MPEG audio layer 2 elementary stream
    VideoOnlySystem, // MPEG-1 system stream without audio
};

// Every file holds 2 seconds; the video ones 60 pictures at 29.97 fps, 50 at 25 fps.
std::string Path(Mpeg kind);

// A board lock of this process's own, so tests running side by side do not find the board busy.
void UsePrivateBoardLock();

// Runs the Qt event loop until the condition holds or the time runs out; the condition's result.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

} // namespace fixtures
