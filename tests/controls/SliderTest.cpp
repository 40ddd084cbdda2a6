// The spring-loaded bitmap slider: rest position, placed positions, drags and the release marker.

#include "src/controls/Slider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks where the slider puts its thumb and what it reports while dragged. The fixture creates a
// slider on a shown parent and collects the values of hScroll in reported, in the order they
// arrive. Send plays mouse events in track coordinates, either to the thumb or to the track
// itself. Placed positions use the range given to SetRange, while drags report a percentage of the
// track and the release reports 999.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(500, 100);
        ASSERT_TRUE(slider.Create(&parent, 10, 20, 1001, "SCALE", "SLIDER", true));
        parent.show();
        QObject::connect(&slider, &CSlider::hScroll, [this](int code, int value) {
            // The release marker must arrive with the same code as the drag values.
            EXPECT_EQ(code, CSlider::SB_THUMBTRACK);
            reported.push_back(value);
        });
    }

    // Sends a mouse event at a point of the track (track coordinates) to a widget.
    void Send(QWidget* to, QEvent::Type type, int trackX, Qt::MouseButtons buttons)
    {
        // The point goes through global coordinates because the thumb moves during a drag, so its
        // local coordinates for one track point change from event to event.
        const QPointF global = slider.mapToGlobal(QPointF(trackX, 10));
        const QPointF local = to->mapFromGlobal(global);
        // Qt expects a move to name no button of its own; the held ones go in buttons.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }

    QWidget parent;
    CSlider slider;
    std::vector<int> reported;
};

TEST_F(SliderTest, ThumbRestsInTheMiddle)
{
    EXPECT_EQ(slider.size(), QSize(385, 25));
    EXPECT_EQ(slider.Thumb().size(), QSize(15, 21));
    // Centred both ways: (385 - 15) / 2 = 185 and (25 - 21) / 2 = 2.
    EXPECT_EQ(slider.ThumbPos(), QPoint(185, 2));
    EXPECT_EQ(slider.Thumb().pos(), QPoint(185, 2));
}

TEST_F(SliderTest, SetPosPlacesTheThumbOnItsTrack)
{
    slider.SetRange(-31, 31);
    // The range spans 62 steps over 385 pixels, counted from the rest position: 10 * 385 / 62 is
    // 62, so x is 247. The thumb is 15 wide, which makes 370 the largest x.
    struct Case {
        int position, x;
    } cases[] = {
        {0, 185}, {10, 62 + 185}, {-10, -62 + 185},
        {31, 370},   // the rule would put it at 377, past the track's end
        {40, 370},   // clamped to the maximum first
        {-31, 0}, {-99, 0},
    };
    for (const Case& c : cases) {
        slider.SetPos(c.position);
        EXPECT_EQ(slider.Thumb().pos(), QPoint(c.x, 0)) << "position " << c.position;
    }
}

TEST_F(SliderTest, SetRangeNeedsMinimumBelowMaximum)
{
    slider.SetRange(-31, 31);
    // An empty and a reversed range are both ignored, so the ends of -31 to 31 still apply below.
    slider.SetRange(5, 5);
    slider.SetRange(10, -10);
    slider.SetPos(31);
    EXPECT_EQ(slider.Thumb().x(), 370);
    slider.SetPos(-31);
    EXPECT_EQ(slider.Thumb().x(), 0);
}

TEST_F(SliderTest, DraggingTheThumbReportsPositionsAndReleaseSpringsBack)
{
    QWidget* thumb = &slider.Thumb();
    // 192 is the middle of the resting thumb, 185 + 7. The press itself reports nothing: the five
    // values come from four moves and the release.
    Send(thumb, QEvent::MouseButtonPress, 192, Qt::LeftButton);
    Send(thumb, QEvent::MouseMove, -40, Qt::LeftButton);
    EXPECT_EQ(slider.Thumb().x(), 0);
    Send(thumb, QEvent::MouseMove, 3, Qt::LeftButton);  // x - 7 < 0: stays on the track
    EXPECT_EQ(slider.Thumb().x(), 0);
    Send(thumb, QEvent::MouseMove, 200, Qt::LeftButton);
    EXPECT_EQ(slider.Thumb().x(), 193);
    // 500 - 7 lies past the track and is held at 370, which reports (370 + 15) * 100 / 385 = 100.
    Send(thumb, QEvent::MouseMove, 500, Qt::LeftButton);
    EXPECT_EQ(slider.Thumb().x(), 370);
    Send(thumb, QEvent::MouseButtonRelease, 500, Qt::NoButton);
    // 0 at the left end; past the first pixels the right edge counts: (193 + 15) * 100 / 385.
    EXPECT_EQ(reported, (std::vector<int>{0, 0, 54, 100, 999}));
    EXPECT_EQ(slider.Thumb().pos(), QPoint(185, 2));
}

TEST_F(SliderTest, ClickOnTheTrackReportsNothingAndItsFirstMoveIsIgnored)
{
    Send(&slider, QEvent::MouseButtonPress, 50, Qt::LeftButton);
    EXPECT_TRUE(reported.empty());
    Send(&slider, QEvent::MouseMove, 60, Qt::LeftButton);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(slider.Thumb().x(), 185);
    // The second move takes hold: the thumb goes to 70 - 7 = 63 and the report is 7800 / 385 = 20.
    Send(&slider, QEvent::MouseMove, 70, Qt::LeftButton);
    EXPECT_EQ(slider.Thumb().x(), 63);
    Send(&slider, QEvent::MouseButtonRelease, 70, Qt::NoButton);
    EXPECT_EQ(reported, (std::vector<int>{(63 + 15) * 100 / 385, 999}));
    EXPECT_EQ(slider.Thumb().x(), 185);
}

TEST(Slider, CreateFailsWithoutItsBitmaps)
{
    QWidget parent;
    // Each slider gets one bitmap name that works elsewhere and one that does not, so either
    // missing bitmap alone must make Create fail.
    CSlider noTrack, noThumb;
    EXPECT_FALSE(noTrack.Create(&parent, 0, 0, 1, "NO_SUCH", "SLIDER", true));
    EXPECT_FALSE(noThumb.Create(&parent, 0, 0, 1, "SCALE", "NO_SUCH", true));
}

} // namespace
