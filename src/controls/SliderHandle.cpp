#include "src/controls/SliderHandle.h"

#include "src/controls/Slider.h"
#include "src/res/Bitmaps.h"

#include <QMouseEvent>
#include <QPainter>

bool CSliderHandle::Create(CSlider* slider, int id, const char* thumbBitmap)
{
    (void)id;
    m_bitmap = res::LoadBitmap(QString::fromLatin1(thumbBitmap));
    if (m_bitmap.isNull() || !slider)
        return false;
    m_slider = slider;
    const int w = slider->width(), h = slider->height();
    const int tw = m_bitmap.width(), th = m_bitmap.height();
    int x = (w - tw) / 2;
    if (slider->RestAlignment() == CSlider::AlignLeft)
        x = 0;
    else if (slider->RestAlignment() == CSlider::AlignRight)
        x = w - tw;
    slider->SetThumbStart(x, (h - th) / 2);
    setParent(slider);
    setFixedSize(m_bitmap.size());
    move(x, (h - th) / 2);
    hide();
    return true;
}

void CSliderHandle::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(0, 0, m_bitmap);
}

void CSliderHandle::mousePressEvent(QMouseEvent* event)
{
    // Taken here: a press on the thumb is not a press on the track.
    event->accept();
}

void CSliderHandle::mouseMoveEvent(QMouseEvent* event)
{
    // A press on the thumb grabs the mouse, so every move of the drag comes here.
    if (m_slider && (event->buttons() & Qt::LeftButton))
        m_slider->OnThumbMouseMove(event->globalPosition());
}

void CSliderHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_slider && event->button() == Qt::LeftButton)
        m_slider->OnThumbButtonUp();
}
