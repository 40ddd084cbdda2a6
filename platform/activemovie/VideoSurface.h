#pragma once
// The child widget that paints the renderer's latest picture, scaled to its own size.

#include <QWidget>

#include <cstdint>
#include <memory>

namespace am::detail {

class VideoSink;

class VideoSurface : public QWidget {
public:
    VideoSurface(QWidget* owner, std::shared_ptr<VideoSink> sink);
    ~VideoSurface() override;

    // Posted from the streaming thread when a new picture is kept.
    static int NewPictureEvent();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    std::shared_ptr<VideoSink> m_sink;
    std::uint64_t m_shownSerial = 0;
};

} // namespace am::detail
