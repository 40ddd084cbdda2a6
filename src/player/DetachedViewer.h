#pragma once
// The frame the preview moves into when it is detached: a resizable top-level window whose
// client area keeps the 4:3 picture shape while the operator drags it. Closing it attaches the
// preview again instead.

#include <QWidget>

#include <cstdint>

class Viewer;

class DetachedViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 500;
    static constexpr int kInitialHeight = 400;
    static constexpr std::uint64_t kClickPairMs = 2000;
    enum SizeType { SizeRestored = 0, SizeMinimized = 1, SizeMaximized = 2 };

    struct Resize {
        int cx;
        int cy;
        bool resized; // the window was set to (cx, cy)
    };

    // A hidden top-level window owned by the viewer's panel.
    explicit DetachedViewer(Viewer* viewer);

    // One resize of the client area to cx by cy: a drag is corrected to 4:3 along the side that
    // changed more; a maximise or minimise, and the first restore after one, are taken as they
    // come.
    Resize OnSize(int sizeType, int cx, int cy);

    int LastWidth() const { return m_lastWidth; }
    int LastHeight() const { return m_lastHeight; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Viewer* m_viewer;
    int m_lastWidth = kInitialWidth;
    int m_lastHeight = kInitialHeight;
    bool m_resizeGuard = false;
    int m_previousSizeType = SizeRestored;
};
