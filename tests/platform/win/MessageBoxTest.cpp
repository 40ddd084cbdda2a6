/*
 * Checks what message boxes and file dialogs answer when nobody is there to click. With no
 * handler, a box returns its default button and a dialog returns no file. A ScriptedBoxes object
 * takes over for its lifetime: it hands out queued answers, records each request, and gives way to
 * the default behaviour when it is destroyed.
 */
#include "platform/win/MessageBox.h"
#include "platform/win/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <thread>

using namespace win;

TEST(MessageBoxHook, WithoutHandlerTheDefaultButtonAnswers) {
    struct Case { UINT type; int answer; };
    for (auto c : {Case{MB_OK, IDOK}, Case{MB_YESNO, IDYES}, Case{MB_YESNO | MB_DEFBUTTON2, IDNO},
                   Case{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, Case{MB_RETRYCANCEL, IDRETRY}})
        EXPECT_EQ(MessageBox("text", "caption", c.type), c.answer) << c.type;
    EXPECT_FALSE(ShowFileDialog(FileDialogRequest{}));
}

TEST(MessageBoxHook, ScriptedAnswersAreRecordedFromAnyThreadAndRestoredAfter) {
    {
        ScriptedBoxes boxes;
        boxes.QueueAnswer(IDNO);
        boxes.QueueFile(std::string("/tmp/out.mpg"));
        int answer = 0;
        // The handler serves the whole process, so a box raised on another thread takes the queued
        // answer too.
        std::thread t([&] { answer = MessageBox("Overwrite?", "File Already Exists", MB_YESNO); });
        t.join();
        EXPECT_EQ(answer, IDNO);
        MessageBeep(0x30);
        EXPECT_EQ(MessageBox("again", "c", MB_YESNO), IDYES); // script ran out: default button
        FileDialogRequest req;
        req.open = false;
        req.title = "New Output Stream";
        EXPECT_EQ(ShowFileDialog(req).value_or(""), "/tmp/out.mpg");
        auto seen = boxes.Boxes();
        // Two boxes and the beep between them, in the order they were raised; the file dialog is
        // recorded in a list of its own.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].caption, "File Already Exists");
        EXPECT_EQ(seen[0].text, "Overwrite?");
        EXPECT_EQ(seen[0].type, MB_YESNO);
        EXPECT_EQ(seen[1].kind, BoxRequest::Kind::Beep);
        ASSERT_EQ(boxes.Dialogs().size(), 1u);
        EXPECT_EQ(boxes.Dialogs()[0].title, "New Output Stream");
    }
    EXPECT_EQ(MessageBox("after", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
}
