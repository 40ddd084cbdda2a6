#pragma once
// The board's video output: a top-level window of its own that shows the decoded pictures.
// Pictures are handed over from the decoding threads and shown on the GUI thread; when the GUI
// is behind, a newer picture replaces the one still waiting.

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace decoder {

class Monitor : public QWidget {
public:
    Monitor();
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

struct MonitorStats {
    std::uint64_t picturesDecoded = 0; // handed to the output by the decoding threads
    std::uint64_t picturesShown = 0;   // put on the monitor by the GUI thread
};

// From a decoding thread. Without a QApplication nothing is shown.
void PostPicture(QImage picture);

MonitorStats GetMonitorStats();
void ResetMonitorStats();
// GUI thread only: the window, NULL until the first picture was shown.
Monitor* MonitorWindow();

} // namespace decoder
