// The program's start-up order as the operator sees it: the main window is drawn before the
// encoder board's libraries load. Loading them holds the process's library lock for a while, and
// drawing the window starts threads, which need that lock, so the other order freezes the window
// blank until the board is in. Nor do the window's images need any image-format plugin loaded.

#include "tests/integration/ProgramFolder.h"
#include "tests/support/ProcessMaps.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"
#include "src/app/KivApp.h"
#include "src/app/MainFrame.h"
#include "src/app/PanelRegistry.h"
#include "src/encoder/EncoderThread.h"
#include "src/player/PanelViewer.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// The board plugin resolves the message entry from the program that loads it.
[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

// Notes what was loaded when the panel was first drawn.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            boardLoaded = IsMappedHere("kivboard.so");
            imagePluginLoaded = IsMappedHere("/imageformats/");
        }
        return false;
    }
    bool painted = false;
    bool boardLoaded = false;
    bool imagePluginLoaded = false;
};

TEST(StartupOrder, TheWindowIsDrawnBeforeTheBoardsLibrariesLoadAndWithoutImagePlugins)
{
    ProgramFolder dir;
    ASSERT_TRUE(dir.Enter());
    win::ScriptedBoxes boxes;
    RegisterPanel(PanelKind::Viewer, [](QWidget* parent) { return new CPanelViewer(parent); });
    {
        CKivApp app(QStringList{QStringLiteral("kivostream")});
        ASSERT_TRUE(app.InitInstance());
        auto* viewer = qobject_cast<CPanelViewer*>(app.MainFrame()->Panel(PanelKind::Viewer));
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(viewer->EncoderThread(), nullptr);
        FirstPaint paint;
        viewer->installEventFilter(&paint);
        EXPECT_FALSE(IsMappedHere("kivboard.so"));

        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->EncoderWindow() != 0; }, 60000));
        EXPECT_TRUE(paint.painted);
        EXPECT_FALSE(paint.boardLoaded);
        EXPECT_FALSE(paint.imagePluginLoaded);
        EXPECT_TRUE(IsMappedHere("kivboard.so"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->EncoderThread()->IsEncoderStopped(); }, 60000));
        viewer->removeEventFilter(&paint);
    }
    RegisterPanel(PanelKind::Viewer, {});
    dir.Leave();
}

} // namespace
