// The preview window and its detached frame: attach and detach by command, double-click, child
// clicks and closing the frame; the menu text; the 4:3 resize; painting; Load Bitmap.

#include "src/player/DetachedViewer.h"
#include "src/player/Viewer.h"

#include "tests/player/BmpFixture.h"
#include "tests/player/ViewerFixture.h"

#include "platform/win/ScriptedBoxes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(Viewer, SitsInThePanelAttachedWithItsFrameHidden)
{
    ViewerFixture f;
    // The fixture passes 10, 10, 191 and 146 as left, top, right and bottom edges, so the width is
    // 191 - 10 = 181 and the height 146 - 10 = 136.
    EXPECT_EQ(f.viewer->geometry(), QRect(10, 10, 181, 136));
    EXPECT_EQ(f.viewer->GetDlgCtrlID(), 105);
    EXPECT_TRUE(win::IsWindow(f.viewer->GetSafeHwnd()));
    EXPECT_TRUE(f.viewer->isVisible());
    ASSERT_NE(f.viewer->Frame(), nullptr);
    EXPECT_FALSE(f.viewer->Frame()->isVisible());
    // The frame is a top-level window although the panel is its Qt parent: the parent settles
    // ownership, not where the frame is drawn.
    EXPECT_TRUE(f.viewer->Frame()->isWindow());
    EXPECT_EQ(f.viewer->Frame()->parentWidget(), f.panel);
    EXPECT_EQ(f.viewer->GetDisplayWnd(), f.viewer);
}

TEST(Viewer, ToggleMovesThePreviewAndRenamesTheMenuItem)
{
    ViewerFixture f;
    DetachedViewer* frame = f.viewer->Frame();
    // The second round shows that a full detach and attach leaves nothing behind that would stop
    // the next one.
    for (int round = 0; round < 2; ++round) {
        f.viewer->ToggleAttach();
        EXPECT_FALSE(f.viewer->isVisible());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(f.viewer->GetDisplayWnd(), frame);
        // back() on an empty vector is undefined, so the test stops here if the panel was handed
        // no window.
        ASSERT_FALSE(f.panel->videoWindows.empty());
        EXPECT_EQ(f.panel->videoWindows.back(), frame);
        EXPECT_EQ(f.detach->text(), QStringLiteral("Attach Viewer"));

        f.viewer->ToggleAttach();
        EXPECT_TRUE(f.viewer->isVisible());
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(f.viewer->GetDisplayWnd(), f.viewer);
        EXPECT_EQ(f.panel->videoWindows.back(), f.viewer);
        EXPECT_EQ(f.detach->text(), QStringLiteral("Detach Viewer"));
    }
}

TEST(Viewer, DoubleClicksAndClosingTheFrameToggle)
{
    ViewerFixture f;
    // QPointer turns null when its object is deleted, which lets the test tell a hidden frame from
    // a destroyed one after close().
    QPointer<DetachedViewer> frame = f.viewer->Frame();
    QTest::mouseDClick(f.viewer, Qt::LeftButton);
    EXPECT_FALSE(f.viewer->IsAttached());
    QTest::mouseDClick(frame, Qt::LeftButton);
    EXPECT_TRUE(f.viewer->IsAttached());

    f.viewer->ToggleAttach();
    // close() returns false because the frame refuses the close event: it attaches the preview
    // again and hides, and stays alive for the next detach.
    EXPECT_FALSE(frame->close());
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(f.viewer->IsAttached());
    EXPECT_FALSE(frame->isVisible());
    // A close that reaches the hidden frame leaves the preview where it is.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(f.viewer->IsAttached());
}

TEST(Viewer, TwoClicksOnAChildToggleOneDoesNot)
{
    ViewerFixture f;
    auto* child = new QWidget(f.viewer);
    child->setGeometry(0, 0, 50, 50);
    child->show();
    QTest::mouseClick(child, Qt::LeftButton);
    EXPECT_TRUE(f.viewer->IsAttached());
    // The right click falls between the two left clicks and neither counts as one of them nor
    // breaks the pair.
    QTest::mouseClick(child, Qt::RightButton);
    EXPECT_TRUE(f.viewer->IsAttached());
    QTest::mouseClick(child, Qt::LeftButton);
    EXPECT_FALSE(f.viewer->IsAttached());

    auto* frameChild = new QWidget(f.viewer->Frame());
    frameChild->setGeometry(0, 0, 50, 50);
    frameChild->show();
    // The click count starts afresh after a toggle, so a child of the detached frame also needs
    // two left clicks.
    QTest::mouseClick(frameChild, Qt::LeftButton);
    EXPECT_FALSE(f.viewer->IsAttached());
    QTest::mouseClick(frameChild, Qt::LeftButton);
    EXPECT_TRUE(f.viewer->IsAttached());
}

TEST(Viewer, DestroyingTheViewerDestroysItsFrame)
{
    ViewerFixture f;
    QPointer<DetachedViewer> frame = f.viewer->Frame();
    // The frame's Qt parent is the panel, so deleting the viewer removes the frame only because
    // the viewer sees to it. The viewer also leaves the panel's children here, so the fixture's
    // main window does not delete it a second time.
    delete f.viewer;
    EXPECT_TRUE(frame.isNull());
}

TEST(DetachedViewer, ResizesKeepFourToThree)
{
    ViewerFixture f;
    DetachedViewer* frame = f.viewer->Frame();
    using R = DetachedViewer;
    // The order of the steps matters, since each is judged against the last size the one before it
    // left. In the second step only the height grew, 600 to 750, so the width follows: 750 * 4 / 3
    // = 1000. In the third both grew by 10, so the size is kept as it is. The first restore after
    // maximising reports 640 by 480 but keeps 1900 by 1000 as the last size; the next drag then
    // changes the width by 1300 and the height by 600, so the width leads: 600 * 3 / 4 = 450.
    struct Step {
        const char* name;
        int type, cx, cy;
        int wantCx, wantCy;
        bool resized;
        int lastW, lastH;
    } steps[] = {
        {"wider", R::SizeRestored, 800, 500, 800, 600, true, 800, 600},
        {"taller", R::SizeRestored, 800, 750, 1000, 750, true, 1000, 750},
        {"same change both ways", R::SizeRestored, 1010, 760, 1010, 760, true, 1010, 760},
        {"unchanged", R::SizeRestored, 1010, 760, 1010, 760, false, 1010, 760},
        {"maximised", R::SizeMaximized, 1900, 1000, 1900, 1000, false, 1900, 1000},
        {"first restore", R::SizeRestored, 640, 400, 640, 480, false, 1900, 1000},
        {"next drag", R::SizeRestored, 600, 400, 600, 450, true, 600, 450},
        {"minimised", R::SizeMinimized, 0, 0, 0, 0, false, 0, 0},
        {"restore after minimise", R::SizeRestored, 600, 400, 600, 450, false, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const DetachedViewer::Resize r = frame->OnSize(s.type, s.cx, s.cy);
        EXPECT_EQ(r.cx, s.wantCx);
        EXPECT_EQ(r.cy, s.wantCy);
        EXPECT_EQ(r.resized, s.resized);
        EXPECT_EQ(frame->LastWidth(), s.lastW);
        EXPECT_EQ(frame->LastHeight(), s.lastH);
        // OnSize is called directly with made-up sizes, so the real window matches them only in
        // the steps where OnSize itself resized it.
        if (s.resized) {
            EXPECT_EQ(frame->size(), QSize(s.wantCx, s.wantCy));
        }
        EXPECT_EQ(f.panel->videoWindows.back(), frame);
    }
}

TEST(DetachedViewer, DraggedWindowEndsAtFourToThree)
{
    ViewerFixture f;
    f.viewer->ToggleAttach();
    DetachedViewer* frame = f.viewer->Frame();
    frame->resize(800, 500);
    // The correction to 4:3 is made in answer to the resize, so pending events run before the size
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->size(), QSize(800, 600));
    // From 800 by 600 the height changes by 300 and the width by 20, so the height leads: 900 * 4
    // / 3 = 1200.
    frame->resize(820, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->size(), QSize(1200, 900));
}

QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns a string.
    // The file is flushed and closed when it goes out of scope, before the caller loads it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A 2 by 2 picture: blue top row, red bottom row.
QByteArray BlueOverRed()
{
    QByteArray file = fixture::Make({.bitCount = 24, .width = 2, .height = 2});
    // A row of two 24-bit pixels takes 6 bytes, padded to 8, so the two rows are the last 16 bytes
    // of the file.
    const int start = file.size() - 16;
    // Rows are stored bottom first and pixels as blue, green, red, so the red row comes first as
    // 00 00 ff. The length is given because the literal holds zero bytes.
    file.replace(start, 16, QByteArray("\x00\x00\xff\x00\x00\xff\x00\x00"
                                       "\xff\x00\x00\xff\x00\x00\x00\x00", 16));
    return file;
}

// Makes a temporary folder the current one, because the viewer writes its copy of a loaded bitmap
// under a relative name. The destructor body runs before the members go, so the process has left
// the folder by the time it is removed.
struct InTempFolder {
    InTempFolder() : previous(QDir::currentPath()) { QDir::setCurrent(dir.path()); }
    ~InTempFolder() { QDir::setCurrent(previous); }
    QTemporaryDir dir;
    QString previous;
};

TEST(Viewer, PaintDrawsTheStillAndAsksThePanelToRefresh)
{
    InTempFolder temp;
    win::ScriptedBoxes boxes;
    ViewerFixture f;
    const int before = f.panel->refreshes;
    // grab() renders the widget through its paint event, which is what raises the refresh count;
    // with no still loaded the picture is black.
    QImage empty = f.viewer->grab().toImage();
    EXPECT_GT(f.panel->refreshes, before);
    EXPECT_EQ(empty.pixel(90, 68), qRgb(0, 0, 0));

    ASSERT_TRUE(f.viewer->LoadDib(WriteFile(temp.dir, "still.bmp", BlueOverRed())));
    EXPECT_TRUE(f.viewer->HasStill());
    const QImage shown = f.viewer->grab().toImage();
    // The 2 by 2 still is stretched over the 181 by 136 preview, so a point near the top left is
    // blue and one near the bottom right is red.
    EXPECT_EQ(shown.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(175, 130), qRgb(255, 0, 0));

    f.viewer->ToggleAttach();
    DetachedViewer* frame = f.viewer->Frame();
    const QImage detached = frame->grab().toImage();
    EXPECT_EQ(detached.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(detached.pixel(frame->width() - 5, frame->height() - 5), qRgb(255, 0, 0));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(Viewer, LoadDibKeepsACopyAndStopsAtAFailure)
{
    InTempFolder temp;
    win::ScriptedBoxes boxes;
    ViewerFixture f;
    const QString tempDib = temp.dir.filePath(QString::fromLatin1(Viewer::kTempDib));

    const QString missing = temp.dir.filePath(QStringLiteral("missing.dib"));
    EXPECT_FALSE(f.viewer->LoadDib(missing));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The file" + missing.toStdString() + "could not be opened.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Kivostream Pro");
    EXPECT_FALSE(f.viewer->HasStill());

    // A 4-bit bitmap opens but is refused: no box is added to the first one, and no copy is
    // written.
    EXPECT_FALSE(f.viewer->LoadDib(WriteFile(temp.dir, "four.bmp", fixture::Make({.bitCount = 4}))));
    EXPECT_FALSE(f.viewer->HasStill());
    EXPECT_FALSE(QFile::exists(tempDib));
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    const QByteArray sound = fixture::Make({.bitCount = 8, .width = 3, .height = 3});
    ASSERT_TRUE(f.viewer->LoadDib(WriteFile(temp.dir, "still.dib", sound)));
    QFile copy(tempDib);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    CDIBitmap copied;
    ASSERT_EQ(copied.Load(copy), win::S_OK);
    const CDIBitmap& still = f.viewer->Still();
    EXPECT_EQ(copied.Header(), still.Header());
    EXPECT_TRUE(std::ranges::equal(copied.ColorTable(), still.ColorTable()));
    EXPECT_TRUE(std::ranges::equal(copied.Bits(), still.Bits()));
    // The copy and the still could agree and both be wrong; the fixture's own first pixel byte
    // ties them to the file that was loaded.
    EXPECT_EQ(copied.Bits()[0], static_cast<std::uint8_t>(fixture::PixelByte(0)));
}

} // namespace
