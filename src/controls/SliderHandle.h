#pragma once
// The thumb of a CSlider: a child window of its own, so that it holds the mouse while dragged.

#include <QPixmap>
#include <QWidget>

class CSlider;

class CSliderHandle : public QWidget {
    Q_OBJECT
public:
    CSliderHandle() = default;

    // Loads the thumb bitmap, sets the slider's thumb and rest position and creates the hidden
    // thumb window there; false when the bitmap is missing.
    bool Create(CSlider* slider, int id, const char* thumbBitmap);
    QSize BitmapSize() const { return m_bitmap.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CSlider* m_slider = nullptr;
    QPixmap m_bitmap;
};
