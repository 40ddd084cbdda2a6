// The board's own output: a top-level window showing the pictures of the file being played.

#include "platform/decoder/Monitor.h"
#include "tests/platform/decoder/BoardFixture.h"

#include <QDir>

namespace {

using fixtures::Mpeg;
using fixtures::WaitUntil;

using MonitorWindow = fixtures::BoardTest;

TEST_F(MonitorWindow, ShowsThePicturesOfTheFileBeingPlayed)
{
    SetUpBoard(1, RTD_STD_NTSC, RTD_STREAM_SYSTEM);
    ASSERT_EQ(rtdOpen(0, fixtures::Path(Mpeg::System).c_str(), 0), RTD_OK);
    ASSERT_EQ(rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3), RTD_OK);
    ASSERT_TRUE(WaitUntil([] { return Position() >= 30; }));
    ASSERT_TRUE(WaitUntil([] { return decoder::MonitorWindow() != nullptr; }));
    decoder::Monitor* monitor = decoder::MonitorWindow();
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_TRUE(monitor->isWindow());
    EXPECT_EQ(monitor->Picture().size(), QSize(352, 240));

    // For a person to look at.
    QDir().mkpath(KIV_SCREENSHOT_DIR);
    EXPECT_TRUE(monitor->grab().save(QStringLiteral(KIV_SCREENSHOT_DIR "/decoder-monitor-playing.png")));
}

} // namespace
