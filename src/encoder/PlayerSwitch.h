#pragma once
// The decoder switch as the encoder thread holds it: the player calls the viewer panel forwards
// through the thread object, and the live preview the encoder feeds. The player library
// implements it, so the encoder layer needs no user-interface code.

#include "src/encoder/PreviewSink.h"

#include "platform/win/WinTypes.h"

#include <QRect>

#include <string>

class IPlayerSwitch : public IPreviewSink {
public:
    // True when the file is open for playback.
    virtual bool Open(std::string path, win::HWND videoWindow, const QRect& windowRect,
                      bool audible) = 0;
    virtual void Close() = 0;
    virtual void Pause() = 0;
    virtual bool IsActive() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsIdle() = 0;
    virtual bool IsPlayingOrPaused() = 0;
};
