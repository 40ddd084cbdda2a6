// The Qt message boxes and file dialogs: filters, and boxes asked for on another thread.

#include "src/app/GuiBoxes.h"

#include "platform/win/ScriptedBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(GuiBoxes, FiltersInQtForm)
{
    struct Case {
        const char* filter;
        const char* expected;
    } cases[] = {
        {"ECL Files (*.ecl)|*.ecl|", "ECL Files (*.ecl)"},
        {"MPEG Files (*.mpg;*.mpv)|*.mpg;*.mpv|All Files (*.*)|*.*||",
         "MPEG Files (*.mpg *.mpv);;All Files (*.*)"},
        {"Defaults|*.mdd", "Defaults (*.mdd)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::QtFilter(c.filter), QString::fromLatin1(c.expected)) << c.filter;
}

TEST(GuiBoxes, AScriptedAnswererIsLeftInPlace)
{
    win::ScriptedBoxes boxes;
    boxes.QueueAnswer(win::IDNO);
    EXPECT_FALSE(gui::InstallBoxHandlers());
    EXPECT_EQ(win::MessageBox("Save?", "ECL", win::MB_YESNO), win::IDNO);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(GuiBoxes, BoxFromAnotherThreadIsShownOnTheGuiThread)
{
    ASSERT_TRUE(gui::InstallBoxHandlers());
    std::atomic<bool> shownOnGuiThread{false};
    QString shownText, shownCaption;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownOnGuiThread = QThread::currentThread() == qApp->thread();
        shownText = box->text();
        shownCaption = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    answer.start(10);

    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = win::MessageBox("File Already Exists", "Kivostream Pro",
                                 win::MB_YESNO | win::MB_ICONQUESTION);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    worker.join();
    gui::RemoveBoxHandlers();
    EXPECT_EQ(result.load(), win::IDNO);
    EXPECT_TRUE(shownOnGuiThread.load());
    EXPECT_EQ(shownText, QStringLiteral("File Already Exists"));
    EXPECT_EQ(shownCaption, QStringLiteral("Kivostream Pro"));
}

} // namespace
