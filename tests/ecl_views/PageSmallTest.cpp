// The Comments, Events and Audio pages.

#include "tests/ecl_views/PageFixture.h"

#include "src/ecl_views/EclParameterPages.h"
#include "src/ecl_views/PageAudio.h"
#include "src/ecl_views/PageComments.h"
#include "src/ecl_views/PageEvents.h"
#include "src/params/EclDataType.h"

#include <QApplication>
#include <QPlainTextEdit>

using namespace pagetest;

namespace {

// Fixture for the Comments page tests. They load records with Show, change the text through the
// page's own control, and read the result back from the table with Row, so both the control and
// the stored bytes are covered.
class CommentsPage : public PageTest<CPageComments> {
protected:
    QPlainTextEdit* Text() { return Ctl<QPlainTextEdit>(CPageComments::IDC_COMMENTS); }
    // Setting the text alone does not stand for a finished edit. The kill-focus command is sent by
    // hand afterwards, as when the user leaves the field, and the page handles the text on that
    // command.
    void TypeComment(const QString& text)
    {
        Text()->setPlainText(text);
        page->OnCommand(CPageEcl::kEditKillFocus, CPageComments::IDC_COMMENTS);
    }
};

TEST_F(CommentsPage, LengthsAroundTheFieldAndLineBreaks)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szComments, "old");
    Show({r});
    EXPECT_EQ(Text()->toPlainText(), "old");

    struct Case {
        QString typed;
        std::string stored;
    };
    const QString a255(255, 'a');
    // The order matters: the short text comes last, after two that store 255 characters, so the
    // tail check in the loop has old bytes it could find. "one\ntwo" is 7 characters typed but 8
    // stored, because the line feed becomes CR LF.
    const Case cases[] = {
        {a255, std::string(255, 'a')},
        {a255 + "b", std::string(255, 'a')},          // the 256th character is dropped
        {"one\ntwo", "one\r\ntwo"},                  // line breaks kept as CR LF
    };
    for (const Case& c : cases) {
        TypeComment(c.typed);
        const ECLRECORD stored = Row();
        EXPECT_EQ(std::string(RecordText(stored.szComments)), c.stored);
        // Nothing of an earlier, longer text survives behind the terminator.
        const std::size_t n = c.stored.size();
        // Starts at the terminator itself, so a missing one fails too. ASSERT stops at the first
        // wrong byte instead of reporting each one.
        for (std::size_t i = n; i < sizeof stored.szComments; ++i)
            ASSERT_EQ(stored.szComments[i], 0) << "byte " << i;
    }
    // The 256-character case has to pass silently: it loses its last character but brings up no
    // message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(CommentsPage, TooLongIsRefusedWithTheMessageAndStoresNothing)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szComments, "keep");
    Show({r});
    // 257 is the first refused length. The test above shows that 256 characters are still
    // accepted, though only 255 of them are stored.
    TypeComment(QString(257, 'x'));
    EXPECT_EQ(RecordText(Row().szComments), "keep");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Enter no more than 256 characters.");
    EXPECT_FALSE(table->IsModified());
    EXPECT_EQ(Text()->toPlainText(), "keep"); // the row is shown again
}

TEST_F(CommentsPage, EditCommitsOneUndoStepAndIsDisabledWhileEncoding)
{
    Show({Clip()});
    // Copied ahead of the edit, because ExpectOneUndoStep is given the row as it was before the
    // change.
    const ECLRECORD before = Row();
    TypeComment("note");
    EXPECT_EQ(RecordText(Row().szComments), "note");
    ExpectOneUndoStep(before);

    // The scope only sets the flags. The page looks at them when the row is refreshed, so
    // RefreshRow has to come after it.
    EncodingFlagsScope encoding(true, false);
    page->RefreshRow();
    EXPECT_FALSE(Enabled(CPageComments::IDC_COMMENTS));
}

class EventsPage : public PageTest<CPageEvents> {};

TEST_F(EventsPage, ClickStoresAndBatchDisables)
{
    ECLRECORD r = Clip();
    // One flag is already set, so that the click on the other button also shows that storing it
    // leaves this one at 1.
    r.nForceIFrame = 1;
    Show({r});
    EXPECT_TRUE(Button(CPageEvents::IDC_FORCE_IFRAME)->isChecked());
    EXPECT_FALSE(Button(CPageEvents::IDC_FORCE_SEQUENCE_HEADER)->isChecked());
    const ECLRECORD before = Row();
    Click(CPageEvents::IDC_FORCE_SEQUENCE_HEADER);
    EXPECT_EQ(Row().nForceSequenceHeader, 1);
    EXPECT_EQ(Row().nForceIFrame, 1);
    ExpectOneUndoStep(before);

    {
        // The inner block ends the manual scope before the batch scope starts, so the two sets of
        // flags do not overlap. Both buttons stay usable during a manual encode and are disabled
        // only when the second flag is set as well.
        EncodingFlagsScope manual(true, false);
        page->RefreshRow();
        EXPECT_TRUE(Enabled(CPageEvents::IDC_FORCE_IFRAME));
        EXPECT_TRUE(Enabled(CPageEvents::IDC_FORCE_SEQUENCE_HEADER));
    }
    EncodingFlagsScope batch(true, true);
    page->RefreshRow();
    EXPECT_FALSE(Enabled(CPageEvents::IDC_FORCE_IFRAME));
    EXPECT_FALSE(Enabled(CPageEvents::IDC_FORCE_SEQUENCE_HEADER));
}

TEST_F(EventsPage, ApplyStoresThenSendsSequenceHeaderThenIFrame)
{
    Show({Clip()});
    page->ApplyToEncoder(); // no encoder: nothing to send, nothing breaks
    UseEncoder();
    // setChecked emits no clicked signal, unlike a user's click. The 1 expected in the row below
    // therefore tests that ApplyToEncoder stores the page as well as sending it.
    Button(CPageEvents::IDC_FORCE_IFRAME)->setChecked(true);
    page->ApplyToEncoder();
    EXPECT_EQ(Row().nForceIFrame, 1);
    // The exact list shows three things: the sequence header goes first, it is sent even when it
    // is 0, and the earlier call without an encoder left no setter behind.
    EXPECT_EQ(encoder.Setters(), (std::vector<std::string>{"SetForceSequenceHeader=0", "SetForceIFrame=1"}));
}

class AudioPage : public PageTest<CPageAudio> {};

TEST_F(AudioPage, LoadShowsTheRecordAndStoreWritesNames)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szAudioMode, "Dual Channel");
    SetRecordText(r.szAudioSampleRate, "32 KHz");
    SetRecordText(r.szAudioAttenuation, "4dB");
    // Gains of opposite sign and different size would reveal a swapped left and right or a lost
    // minus sign.
    r.nAudioGainLeft = -3;
    r.nAudioGainRight = 7;
    Show({r});
    EXPECT_TRUE(Button(CPageAudio::IDC_DUAL)->isChecked());
    EXPECT_TRUE(Button(CPageAudio::IDC_32K)->isChecked());
    EXPECT_TRUE(Button(CPageAudio::IDC_ATTEN_4DB)->isChecked());
    EXPECT_EQ(Edit(CPageAudio::IDC_LEFT_GAIN)->text(), "-3");
    EXPECT_EQ(Edit(CPageAudio::IDC_RIGHT_GAIN)->text(), "7");

    const ECLRECORD before = Row();
    Click(CPageAudio::IDC_SINGLE);
    EXPECT_EQ(RecordText(Row().szAudioMode), "Single Channel");
    ExpectOneUndoStep(before);
    // The stored name is the full "44.1 KHz", not the shortened form in the control's identifier.
    Click(CPageAudio::IDC_44K);
    EXPECT_EQ(RecordText(Row().szAudioSampleRate), "44.1 KHz");
}

// Unlike the rates on the Stream page, a gain that is no number is not refused. Leading digits are
// used, so "4x" gives 4, and text without any gives 0. The result is then held to -10 to 10, so
// "25" becomes 10 and "-12" becomes -10.
TEST_F(AudioPage, GainTextIsReadAsANumberWithoutAMessage)
{
    Show({Clip()});
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"abc", 0}, {"4x", 4}, {"25", 10}, {"-12", -10}}; // the record check holds the range
    for (const auto& c : cases) {
        Type(CPageAudio::IDC_LEFT_GAIN, c.typed);
        EXPECT_EQ(Row().nAudioGainLeft, c.stored) << c.typed;
        // The edit must show the stored value again, not the typed text, or the page and the row
        // would disagree.
        EXPECT_EQ(Edit(CPageAudio::IDC_LEFT_GAIN)->text(), QString::number(c.stored));
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AudioPage, SpinStepsWithinItsRangeFromTheTypedValue)
{
    Show({Clip()});
    // The text is set without a kill-focus command, so the spin has to start from what the edit
    // shows, not from the stored row. 9 steps to 10, and the second step stays at 10, the upper
    // end of the range.
    Edit(CPageAudio::IDC_RIGHT_GAIN)->setText("9");
    Spin(CPageAudio::IDC_RIGHT_SPIN)->Step(1);
    EXPECT_EQ(Edit(CPageAudio::IDC_RIGHT_GAIN)->text(), "10");
    Spin(CPageAudio::IDC_RIGHT_SPIN)->Step(1);
    EXPECT_EQ(Edit(CPageAudio::IDC_RIGHT_GAIN)->text(), "10");
}

TEST_F(AudioPage, EnableRules)
{
    Show({Clip()});
    // No encoder: the attenuation radios count as available.
    EXPECT_TRUE(Enabled(CPageAudio::IDC_ATTEN_AUTO));
    UseEncoder();
    // With an encoder attached, its capability bits decide. The attenuation radios are disabled
    // without CAP_AUDIO_ATTENUATION and come back once it is set and the row is refreshed.
    encoder.capabilities = 0;
    page->RefreshRow();
    EXPECT_FALSE(Enabled(CPageAudio::IDC_ATTEN_AUTO));
    EXPECT_FALSE(Enabled(CPageAudio::IDC_ATTEN_4DB));
    encoder.capabilities = CAP_AUDIO_ATTENUATION;
    page->RefreshRow();
    EXPECT_TRUE(Enabled(CPageAudio::IDC_ATTEN_NONE));

    {
        EncodingFlagsScope manual(true, false);
        page->RefreshRow();
        EXPECT_TRUE(Enabled(CPageAudio::IDC_LEFT_GAIN));
        EXPECT_TRUE(Enabled(CPageAudio::IDC_LEFT_SPIN));
    }
    EncodingFlagsScope batch(true, true);
    page->RefreshRow();
    EXPECT_FALSE(Enabled(CPageAudio::IDC_LEFT_GAIN));
    EXPECT_FALSE(Enabled(CPageAudio::IDC_RIGHT_GAIN));
    // The spin goes with its edit.
    EXPECT_FALSE(Enabled(CPageAudio::IDC_LEFT_SPIN));
    EXPECT_FALSE(Enabled(CPageAudio::IDC_RIGHT_SPIN));
}

TEST_F(AudioPage, ApplySendsInOrderAfterStoring)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szAudioMode, "Joint Stereo");
    SetRecordText(r.szAudioSampleRate, "44.1 KHz");
    SetRecordText(r.szAudioAttenuation, "None");
    Show({r});
    UseEncoder();
    // Both gains are only typed, not committed. ApplyToEncoder has to store them first, and the
    // same values, 2 and -4, must reach the encoder.
    Edit(CPageAudio::IDC_LEFT_GAIN)->setText("2");
    Edit(CPageAudio::IDC_RIGHT_GAIN)->setText("-4");
    page->ApplyToEncoder();
    EXPECT_EQ(Row().nAudioGainLeft, 2);
    // The names in the record are turned into the encoder's numbers: "None" is sent as 1, "Joint
    // Stereo" as 1 and "44.1 KHz" as 44100. The order of the calls is part of the check.
    EXPECT_EQ(encoder.Setters(), (std::vector<std::string>{"SetAudioGainLeft=2", "SetAudioGainRight=-4",
                                                           "SetAudioAttenuation=1", "SetAudioMode=1",
                                                           "SetAudioSampleRate=44100"}));
}

} // namespace

namespace {

// A control left without a parent is a hidden top-level window that outlives its page.
TEST(ParameterPages, EveryControlGoesWithItsPage)
{
    // Compared with a starting count instead of zero, since the application may already have other
    // top-level widgets. The list includes hidden ones, which is what makes a stray control
    // countable.
    const qsizetype before = QApplication::topLevelWidgets().size();
    std::vector<CPageEcl*> pages = CreateParameterPages();
    ASSERT_EQ(pages.size(), 10u);
    // The caller owns the pages that CreateParameterPages returns and has to delete each of them.
    for (CPageEcl* page : pages)
        delete page;
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

} // namespace
