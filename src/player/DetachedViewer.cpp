/*
 * Shows the detached preview in its own window, keeping it near 4:3 as it is resized. Qt's resize
 * events are reduced to a size type and passed to OnSize, which may resize the window again and
 * then hands it back to the viewer as the video window. Closing or double-clicking goes through
 * the viewer's ToggleAttach.
 */
#include "src/player/DetachedViewer.h"

#include "src/player/ChildClickWatcher.h"
#include "src/player/Viewer.h"

#include <QCloseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include <cstdlib>

DetachedViewer::DetachedViewer(Viewer* viewer)
    : QWidget(viewer->parentWidget(), Qt::Window), m_viewer(viewer)
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // Both corners are inclusive: a frame of 4 and a caption of 20 give (4, 23) to (499, 399),
    // which is 496 by 377.
    setGeometry(QRect(QPoint(frame, caption + frame - 1),
                      QPoint(kInitialWidth - 1, kInitialHeight - 1)));
    new ChildClickWatcher(this, kClickPairMs, [this] { m_viewer->ToggleAttach(); });
}

DetachedViewer::Resize DetachedViewer::OnSize(int sizeType, int cx, int cy)
{
    const int dW = std::abs(cx - m_lastWidth);
    const int dH = std::abs(cy - m_lastHeight);
    if (m_previousSizeType != SizeRestored) {
        // The first restore after a maximise or minimise is taken as it comes.
        m_resizeGuard = true;
        m_previousSizeType = SizeRestored;
    }
    // From 500 by 400, a drag to 640 by 410 changes the width more, so cy becomes 480. Equal
    // changes leave both sides alone.
    if (sizeType == SizeRestored) {
        // 3520 : 2640 is 4 : 3; the side the operator changed more leads.
        if (dW > dH)
            cy = static_cast<int>((static_cast<long long>(cx) * 2640 + 5) / 3520);
        else if (dH > dW)
            cx = static_cast<int>((static_cast<long long>(cy) * 3520 + 5) / 2640);
    }
    bool resized = false;
    if (!m_resizeGuard && (dW != 0 || dH != 0)) {
        // resize() can re-enter OnSize through resizeEvent. Storing the new size first makes the
        // nested call see no change, which ends the recursion.
        m_resizeGuard = true;
        m_lastWidth = cx;
        m_lastHeight = cy;
        if (sizeType == SizeRestored) {
            resize(cx, cy);
            resized = true;
        }
    }
    m_resizeGuard = false;
    m_previousSizeType = sizeType;
    m_viewer->SetVideoWindow(this);
    update();
    return {cx, cy, resized};
}

void DetachedViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const Qt::WindowStates state = windowState();
    // Minimised is tested first because Qt can report it together with maximised.
    const int sizeType = state & Qt::WindowMinimized ? SizeMinimized
                         : state & (Qt::WindowMaximized | Qt::WindowFullScreen) ? SizeMaximized
                                                                                : SizeRestored;
    OnSize(sizeType, event->size().width(), event->size().height());
}

void DetachedViewer::closeEvent(QCloseEvent* event)
{
    // The frame stays; closing it brings the preview back into the panel.
    event->ignore();
    // ToggleAttach works both ways, so without this test closing an attached preview would detach
    // it.
    if (!m_viewer->IsAttached())
        m_viewer->ToggleAttach();
}

void DetachedViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_viewer->HasStill())
        m_viewer->Still().Draw(painter, 0, 0, width(), height());
}

void DetachedViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    m_viewer->ToggleAttach();
}
