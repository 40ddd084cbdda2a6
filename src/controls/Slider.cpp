/*
 * Turns mouse drags on a bitmap track into percent reports for the parent. Create takes its size
 * from the track bitmap, and the thumb's own Create then works out the rest place from that size.
 * Moves on the thumb and on the track both end in DragTo, and releases in OnThumbButtonUp. Drag
 * reports are a share of the track's width; SetRange affects SetPos alone.
 */
#include "src/controls/Slider.h"

#include "src/res/Bitmaps.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CSlider::CSlider(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CSlider::Create(QWidget* parent, int x, int y, int id, const char* trackBitmap,
                     const char* thumbBitmap, bool show)
{
    m_track = res::LoadBitmap(QString::fromLatin1(trackBitmap));
    if (m_track.isNull())
        return false;
    m_id = id;
    setParent(parent);
    // The thumb's Create reads this widget's width and height, so the size is fixed first.
    setFixedSize(m_track.size());
    move(x, y);
    hide();
    if (!m_thumb.Create(this, 0, thumbBitmap))
        return false;
    if (show) {
        QWidget::show();
        // The thumb was hidden explicitly, so showing its parent would not show it.
        m_thumb.show();
    }
    return true;
}

void CSlider::SetThumbStart(int x, int y)
{
    m_thumbX = m_restX = x;
    m_thumbY = m_restY = y;
}

void CSlider::SetRange(int minimum, int maximum)
{
    if (minimum >= maximum)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
}

void CSlider::MoveThumb()
{
    // The thumb never leaves the track.
    m_thumbX = std::clamp(m_thumbX, 0, std::max(0, width() - m_thumb.width()));
    m_thumb.move(m_thumbX, m_thumbY);
}

void CSlider::SetPos(int position)
{
    position = std::clamp(position, m_minimum, m_maximum);
    const int w = width();
    // On a 200 wide track with a 20 wide thumb and a range of -50 to 50, position 0 gives 90 and
    // 50 gives 190, which MoveThumb cuts to 180.
    m_thumbX = position * w / (m_maximum - m_minimum) + w / 2 - m_thumb.width() / 2;
    m_thumbY = 0;
    MoveThumb();
}

void CSlider::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(0, 0, m_track);
}

void CSlider::mousePressEvent(QMouseEvent* event)
{
    // The thumb takes the presses on itself; a press here is on the track.
    if (event->button() == Qt::LeftButton) {
        m_thumb.update();
        // The first move after this press is swallowed and clears the flag; later moves drag.
        m_pressedOnTrack = true;
    }
    QWidget::mousePressEvent(event);
}

void CSlider::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && !m_pressedOnTrack)
        DragTo(event->globalPosition());
    m_pressedOnTrack = false;
    QWidget::mouseMoveEvent(event);
}

void CSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnThumbButtonUp();
    QWidget::mouseReleaseEvent(event);
}

void CSlider::OnThumbMouseMove(const QPointF& globalPos)
{
    if (!m_pressedOnTrack)
        DragTo(globalPos);
    m_pressedOnTrack = false;
}

void CSlider::DragTo(const QPointF& globalPos)
{
    const int x = static_cast<int>(mapFromGlobal(globalPos).x());
    const int w = width();
    const int tw = m_thumb.width();
    if (x < 0)
        m_thumbX = 0;
    else if (x + tw > w)
        m_thumbX = w - tw;
    else
        m_thumbX = x - tw / 2;
    // The clamp must precede the division below: a 20 wide thumb at x = 9 gives -1, and m_thumbX +
    // 1 would be zero.
    MoveThumb();
    // Past the first few pixels the position counts the thumb's right edge, so it reaches 100.
    const int edge = tw / (m_thumbX + 1) > 2 ? m_thumbX : m_thumbX + tw;
    NotifyParent(static_cast<int>(edge * 100.0) / w);
}

void CSlider::OnThumbButtonUp()
{
    if (m_springBack) {
        m_thumbX = m_restX;
        m_thumbY = m_restY;
        MoveThumb();
    }
    // Sent once the thumb is back, so a directly connected slot finds it at rest.
    NotifyParent(kReleased);
    m_pressedOnTrack = false;
}
