/*
 * Converts each decoded frame to 32-bit RGB at its coded size and passes it to PostPicture;
 * scaling to the window is left to the monitor.
 */
#include "platform/decoder/PictureOut.h"

#include "platform/decoder/Monitor.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace decoder {

PictureOut::~PictureOut()
{
    sws_freeContext(m_sws);
}

void PictureOut::Show(const AVFrame* frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0) return;
    // The context is reused while size and pixel format stay the same and replaced when they
    // change, so a stream may switch in the middle.
    m_sws = sws_getCachedContext(m_sws, frame->width, frame->height,
                                 static_cast<AVPixelFormat>(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                 nullptr);
    if (!m_sws) return;
    QImage picture(frame->width, frame->height, QImage::Format_RGB32);
    // RGB32 is packed, so only the first plane is used.
    uint8_t* dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    PostPicture(std::move(picture));
}

} // namespace decoder
