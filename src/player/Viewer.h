#pragma once
// The preview window: a black child of the viewer panel where a player that renders into a
// window shows its video and where a still picture can be shown. It detaches into its own
// resizable frame and attaches again; whichever window shows the preview is handed to the
// player as its video window.

#include "src/player/DIBitmap.h"

#include "platform/win/Window.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class DetachedViewer;
class ViewerHost;

class Viewer : public QWidget {
    Q_OBJECT
public:
    // Two button-downs from a child this close together toggle the attachment.
    static constexpr std::uint64_t kClickPairMs = 800;

    // A visible child of the panel over the rectangle (right and bottom exclusive); the
    // detached frame is created at once, hidden.
    Viewer(QWidget* panel, ViewerHost* host, int left, int top, int right, int bottom, int id);
    ~Viewer() override;

    // The window that shows the preview now: the viewer when attached, else the frame.
    QWidget* GetDisplayWnd();
    bool IsAttached() const { return !isHidden(); }
    void ToggleAttach();
    void SetVideoWindow(QWidget* window);

    // Shows a BMP file as the still picture; false when it cannot be opened or read, in which
    // case nothing more happens.
    bool LoadDib(const QString& path);

    bool HasStill() const { return m_hasStill; }
    const CDIBitmap& Still() const { return m_still; }
    DetachedViewer* Frame() const { return m_frame; }
    win::HWND GetSafeHwnd() const { return m_window->Handle(); }
    int GetDlgCtrlID() const { return m_id; }

    // The name of the copy of each loaded still, in the working folder.
    static constexpr const char* kTempDib = "temp.dib";

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ViewerHost* m_host;
    int m_id;
    CDIBitmap m_still;
    bool m_hasStill = false;
    QPointer<DetachedViewer> m_frame;
    std::unique_ptr<win::Window> m_window;
};
