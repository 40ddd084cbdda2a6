// The Qt message boxes and file dialogs: filters, and boxes asked for on another thread.

#include "src/app/GuiBoxes.h"

#include "platform/win/MessageThread.h"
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
    // Input alternates description and patterns, split by bars. In the second case "*.mpg;*.mpv"
    // becomes "*.mpg *.mpv" and the two entries are joined by ";;". "Defaults|*.mdd" has no
    // patterns in its description and no closing bar, yet still yields "Defaults (*.mdd)".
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
    // False means that the scripted answerer was there first and keeps its place, so the queued
    // IDNO answers the next box.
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
    // A modal box blocks its caller, so the answer has to come from a timer that fires inside the
    // box's own event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks that come before the box is up find no modal widget and leave the work to a later
        // tick.
        if (!box)
            return;
        shownOnGuiThread = QThread::currentThread() == qApp->thread();
        shownText = box->text();
        shownCaption = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    answer.start(10);

    // Both values are written by the worker and read here, hence the atomics. The strings above
    // are touched only on the timer's thread.
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = win::MessageBox("File Already Exists", "Kivostream Pro",
                                 win::MB_YESNO | win::MB_ICONQUESTION);
        // Set after result, so whoever sees done can also read the answer.
        done = true;
    });
    // Waiting this way keeps events running, which the box and the timer both need. Joining
    // straight away would block the GUI thread while the worker waits for its answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    worker.join();
    gui::RemoveBoxHandlers();
    EXPECT_EQ(result.load(), win::IDNO);
    EXPECT_TRUE(shownOnGuiThread.load());
    EXPECT_EQ(shownText, QStringLiteral("File Already Exists"));
    EXPECT_EQ(shownCaption, QStringLiteral("Kivostream Pro"));
}

TEST(GuiBoxes, BoxFromAThreadTheGuiThreadIsWaitingOnIsStillShown)
{
    // The GUI thread sends to a worker thread whose handler asks for a box: the GUI thread must
    // show it while it waits, or the two threads wait for each other for ever.
    class BoxThread : public win::MessageThread {
    public:
        // Written on the worker thread and read by the test, so it is atomic.
        std::atomic<win::HWND> hwnd{0};

    protected:
        bool InitInstance() override
        {
            // The handler's return value is the answer to the box, and it becomes the result of
            // the SendMessage below.
            m_window = std::make_unique<win::Window>([](const win::Message&) -> win::LRESULT {
                return win::MessageBox("Disk full -- recording terminated", "Disk full", win::MB_OK);
            });
            hwnd = m_window->Handle();
            return true;
        }
        int ExitInstance() override
        {
            m_window.reset();
            return 0;
        }

    private:
        std::unique_ptr<win::Window> m_window;
    };

    ASSERT_TRUE(gui::InstallBoxHandlers());
    QString shownCaption;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownCaption = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(10);
    BoxThread thread;
    thread.Resume();
    // The handle is set in InitInstance, so the test must not read it until the thread is running.
    ASSERT_TRUE(thread.WaitUntilRunning(5000));
    // This blocks the GUI thread until the handler returns. IDOK can come back only if the box was
    // shown and the timer clicked it in the meantime.
    EXPECT_EQ(win::SendMessage(thread.hwnd, win::WM_USER + 1), win::IDOK);
    EXPECT_EQ(shownCaption, QStringLiteral("Disk full"));
    thread.Quit();
    thread.Join(5000);
    gui::RemoveBoxHandlers();
}

TEST(GuiBoxes, EveryBoxShowsTheIconItsTypeImplies)
{
    // An icon flag decides the icon where there is one. Without it the buttons decide: yes/no
    // boxes show a question, a plain OK box shows information.
    struct Case {
        win::UINT type;
        QMessageBox::Icon icon;
    } cases[] = {
        {win::MB_OK | win::MB_ICONERROR, QMessageBox::Critical},
        {win::MB_OK | win::MB_ICONINFORMATION, QMessageBox::Information},
        {win::MB_OK | win::MB_ICONWARNING, QMessageBox::Warning},
        {win::MB_YESNO, QMessageBox::Question},
        {win::MB_YESNOCANCEL, QMessageBox::Question},
        {win::MB_OK, QMessageBox::Information},
    };
    ASSERT_TRUE(gui::InstallBoxHandlers());
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->icon();
            // Which button is pressed does not matter here; any of them ends the box, whatever set
            // it has.
            box->buttons().front()->click();
        }
    });
    answer.start(10);
    for (const Case& c : cases) {
        // Cleared for each case, because neighbours can expect the same icon: both yes/no rows
        // want Question, and a value left from the first would hide a failure in the second.
        shown = QMessageBox::NoIcon;
        win::MessageBox("Text", "Caption", c.type);
        EXPECT_EQ(shown, c.icon) << "type " << c.type;
    }
    gui::RemoveBoxHandlers();
}

} // namespace
