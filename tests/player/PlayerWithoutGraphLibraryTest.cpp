// The decoder switch's media-player type when the graph's library is missing: this test program
// is built into a folder where no kivactivemovie.so is found. Each open fails with the box the
// player shows for a graph it cannot make, the log says which file is missing and why, nothing
// crashes, GStreamer never comes in, and the switch stays usable.

#include "src/player/DecoderManager.h"

#include "platform/activemovie/GraphBuilder.h"
#include "platform/win/ScriptedBoxes.h"
#include "src/params/TimeCode.h"
#include "tests/platform/decoder/MpegFixtures.h"
#include "tests/support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>

#include <string>
#include <vector>

namespace {

using fixtures::Mpeg;

std::vector<std::string> g_logged; // the graph's warnings

void KeepGraphWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && context.category && QLatin1String(context.category) == "kiv.activemovie")
        g_logged.push_back(text.toStdString());
}

TEST(PlayerWithoutTheGraphLibrary, EveryOpenFailsSayingWhyAndTheSwitchStaysUsable)
{
    const QtMessageHandler previous = qInstallMessageHandler(&KeepGraphWarnings);
    win::ScriptedBoxes boxes;
    CDecoderManager manager{CDecoderManager::DECODER_ACTIVEMOVIE};
    const std::string file = fixtures::Path(Mpeg::System);

    // Twice: a library that did not load is not tried again into a crash.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        boxes.Clear();
        g_logged.clear();
        EXPECT_FALSE(manager.Open(file, 0, QRect(0, 0, 100, 100), true));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Cannot Initialize ActiveMovie");
        ASSERT_EQ(g_logged.size(), 1u);
        EXPECT_NE(g_logged[0].find("without-graph/kivactivemovie.so"), std::string::npos) << g_logged[0];
        EXPECT_NE(g_logged[0].find("No such file or directory"), std::string::npos) << g_logged[0];
        EXPECT_FALSE(manager.IsActive());
        EXPECT_EQ(manager.GetFilterState(), 0);
    }
    std::shared_ptr<am::GraphBuilder> graph;
    EXPECT_EQ(am::GraphBuilder::Create(&graph), am::E_MOD_NOT_FOUND);
    EXPECT_EQ(graph, nullptr);
    qInstallMessageHandler(previous);

    manager.Play();
    manager.Stop();
    manager.Close();
    CTimeCode length;
    EXPECT_EQ(manager.GetLength(length), 0);
    EXPECT_FALSE(manager.IsPlaying());
    EXPECT_FALSE(IsMappedHere("libgstreamer-1.0"));
}

} // namespace
