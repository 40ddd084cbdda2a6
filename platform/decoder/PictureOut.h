#pragma once
// Turns decoded frames into RGB pictures for the monitor.

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace decoder {

class PictureOut {
public:
    PictureOut() = default;
    ~PictureOut();
    PictureOut(const PictureOut&) = delete;
    PictureOut& operator=(const PictureOut&) = delete;

    void Show(const AVFrame* frame);

private:
    SwsContext* m_sws = nullptr;
};

} // namespace decoder
