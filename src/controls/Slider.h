#pragma once
// A horizontal slider drawn from a track and a thumb bitmap, with a spring-loaded thumb: while
// the thumb is dragged the slider reports its position (0 to 100) to its parent, and when the
// button is released the thumb springs back to the middle and the slider reports 999.

#include "src/controls/SliderHandle.h"

#include <QPixmap>
#include <QWidget>

class CSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int SB_THUMBTRACK = 5;
    static constexpr int kReleased = 999;
    enum Alignment { AlignLeft = 0, AlignRight = 1, AlignMiddle = 2 };

    explicit CSlider(QWidget* parent = nullptr);

    bool Create(QWidget* parent, int x, int y, int id, const char* trackBitmap,
                const char* thumbBitmap, bool show);
    // Ignored unless minimum < maximum.
    void SetRange(int minimum, int maximum);
    // Places the thumb for a position of a range symmetric about 0 (clamped to the range).
    void SetPos(int position);

    int GetDlgCtrlID() const { return m_id; }
    QPoint ThumbPos() const { return QPoint(m_thumbX, m_thumbY); }
    QPoint RestPos() const { return QPoint(m_restX, m_restY); }
    CSliderHandle& Thumb() { return m_thumb; }
    int RestAlignment() const { return m_alignment; }

    // Sets the thumb's and its rest position (from CSliderHandle::Create).
    void SetThumbStart(int x, int y);

    // From the thumb, which holds the mouse while it is dragged.
    void OnThumbMouseMove(const QPointF& globalPos);
    void OnThumbButtonUp();

signals:
    // The horizontal-scroll notification: code SB_THUMBTRACK and a position, or 999 at release.
    void hScroll(int code, int value);

protected:
    void NotifyParent(int value) { emit hScroll(SB_THUMBTRACK, value); }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DragTo(const QPointF& globalPos);
    void MoveThumb();

    int m_id = 0;
    int m_alignment = AlignMiddle;
    bool m_springBack = true;
    int m_thumbX = 0;
    int m_thumbY = 0;
    bool m_pressedOnTrack = false;
    int m_restX = 0;
    int m_restY = 0;
    int m_maximum = 100;
    int m_minimum = 0;
    QPixmap m_track;
    CSliderHandle m_thumb;
};
