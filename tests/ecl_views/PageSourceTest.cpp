// The Source page: the schedule rule, the output-file dialog, the deck spin and the enable rules.

#include "tests/ecl_views/PageFixture.h"

#include "src/ecl_views/PageSource.h"

#include <QSignalBlocker>

using namespace pagetest;

namespace {

using S = CPageSource;

// Fixture for the Source page tests. They put text into the schedule fields to run the rule that
// keeps Time On, Time Off and the elapsed span in step, then send a command to commit and compare
// the stored row.
class SourcePage : public PageTest<CPageSource> {
protected:
    void TearDown() override
    {
        // The registered list can be a local object of a test. Clearing it here keeps a test that
        // ends early from leaving a stale pointer for the next one.
        RegisterVtrNodeList(nullptr);
        PageTest<CPageSource>::TearDown();
    }
    // Builds a record with times as month-day-year and a 24-hour clock. The default mode is one in
    // which the schedule fields are enabled.
    static ECLRECORD Scheduled(const char* on, const char* off, const char* mode = "Scheduler Only")
    {
        ECLRECORD r = Clip();
        SetRecordText(r.szTimeOn, on);
        SetRecordText(r.szTimeOff, off);
        SetRecordText(r.szEncodeMode, mode);
        return r;
    }
    // Text typed into a schedule field; the rule follows the text as it changes.
    void Put(int id, const QString& text) { Edit(id)->setText(text); }
};

TEST_F(SourcePage, LoadShowsTheRowAndAnEditCommitsOneUndoStep)
{
    // No elapsed text is set here, so the page has to work it out: from March 10, 10:00:00 to
    // March 12, 12:30:15 is 2 days and 02:30:15.
    ECLRECORD r = Scheduled("03-10-2026 10:00:00", "03-12-2026 12:30:15");
    SetRecordText(r.szMarkIn, "01:00:00:00");
    SetRecordText(r.szVtrName, "Deck A");
    r.nVtrPreroll = 90;
    SetRecordText(r.szSmpteMode, "SMPTE 25");
    Show({r});
    EXPECT_EQ(Combo(S::IDC_ON_MONTH)->currentText(), "March");
    EXPECT_EQ(Edit(S::IDC_ON_DAY)->text(), "10");
    EXPECT_EQ(Edit(S::IDC_OFF_YEAR)->text(), "2026");
    EXPECT_EQ(Edit(S::IDC_TIME_OFF)->text(), "12:30:15");
    EXPECT_EQ(Edit(S::IDC_ELAPSED_DAYS)->text(), "2");
    EXPECT_EQ(Edit(S::IDC_ELAPSED_TIME)->text(), "02:30:15");
    EXPECT_EQ(Edit(S::IDC_MARK_IN)->text(), "01:00:00:00");
    EXPECT_EQ(Edit(S::IDC_DECK_NAME)->text(), "Deck A");
    EXPECT_EQ(Edit(S::IDC_PREROLL)->text(), "90");
    EXPECT_TRUE(Button(S::IDC_SMPTE_25)->isChecked());
    EXPECT_TRUE(Button(S::IDC_SCHEDULER_ONLY)->isChecked());

    const ECLRECORD before = Row();
    Type(S::IDC_DECK_NAME, "Deck B");
    EXPECT_EQ(RecordText(Row().szVtrName), "Deck B");
    ExpectOneUndoStep(before);
}

TEST_F(SourcePage, TimeOnAfterTimeOffMovesTimeOff)
{
    Show({Scheduled("03-10-2026 10:00:00", "03-10-2026 12:00:00")});
    // 14:00 lies after the old Time Off of 12:00, so Time Off is pulled up to the same moment and
    // the span shrinks to zero. This happens as the text changes, before anything is committed.
    Put(S::IDC_TIME_ON, "14:00:00");
    EXPECT_EQ(Edit(S::IDC_TIME_OFF)->text(), "14:00:00");
    EXPECT_EQ(Edit(S::IDC_ELAPSED_DAYS)->text(), "0");
    EXPECT_EQ(Edit(S::IDC_ELAPSED_TIME)->text(), "00:00:00");
    // One kill-focus command for Time On must store all that the rule moved: both times and the
    // elapsed text.
    page->OnCommand(CPageEcl::kEditKillFocus, S::IDC_TIME_ON);
    const ECLRECORD r = Row();
    EXPECT_EQ(RecordText(r.szTimeOn), "03-10-2026 14:00:00");
    EXPECT_EQ(RecordText(r.szTimeOff), "03-10-2026 14:00:00");
    EXPECT_EQ(RecordText(r.szElapsedScheduleTime), "0 00:00:00");

    // And Time Off before Time On moves Time On.
    Put(S::IDC_OFF_YEAR, "2025");
    // Time Off is now March 10, 2025, a year before Time On, so this time the start follows the
    // end.
    EXPECT_EQ(Edit(S::IDC_ON_YEAR)->text(), "2025");
}

TEST_F(SourcePage, ElapsedSpanMovesTimeOffAcrossMonthAndYearEnds)
{
    // Each end is the start plus 3 days and 01:30:00. For example, December 30 at 23:00 plus 3
    // days is January 2 at 23:00, and the extra 90 minutes pass midnight into January 3 at 00:30.
    // In 2028, February 27 plus 3 days is March 1, because February 29 counts.
    const struct {
        const char* on;
        const char* off;
    } cases[] = {{"01-30-2026 22:00:00", "02-02-2026 23:30:00"},
                 {"12-30-2026 23:00:00", "01-03-2027 00:30:00"},
                 {"02-27-2028 12:00:00", "03-01-2028 13:30:00"}}; // across a leap day
    for (const auto& c : cases) {
        table->DeleteRecord(0, false, 1);
        // Both times start out equal, so the span is zero and Time Off can only get its new value
        // from the elapsed fields.
        Show({Scheduled(c.on, c.on)});
        Put(S::IDC_ELAPSED_DAYS, "3");
        Put(S::IDC_ELAPSED_TIME, "01:30:00");
        page->OnCommand(CPageEcl::kEditKillFocus, S::IDC_ELAPSED_TIME);
        EXPECT_EQ(RecordText(Row().szTimeOff), c.off) << c.on;
        EXPECT_EQ(RecordText(Row().szElapsedScheduleTime), "3 01:30:00") << c.on;
    }
}

TEST_F(SourcePage, DayIsHeldToItsMonthAndTheDaySpinsFollowTheMonths)
{
    Show({Scheduled("01-10-2026 10:00:00", "04-10-2026 10:00:00")});
    // April has 30 days, so 31 is corrected to 30 and 0 is raised to 1, in the field itself and
    // without a commit.
    Put(S::IDC_OFF_DAY, "31");
    EXPECT_EQ(Edit(S::IDC_OFF_DAY)->text(), "30");
    Put(S::IDC_OFF_DAY, "0");
    EXPECT_EQ(Edit(S::IDC_OFF_DAY)->text(), "1");

    const struct {
        const char* off;
        int upper;
    } cases[] = {{"02-10-2026 10:00:00", 28}, {"02-10-2028 10:00:00", 29}, {"04-10-2026 10:00:00", 30}};
    // Time On stays in January, so its spin must keep 31 while the other follows its own month: 28
    // for February 2026, 29 for February 2028 and 30 for April.
    for (const auto& c : cases) {
        ECLRECORD r = Scheduled("01-10-2026 10:00:00", c.off);
        // The table is changed directly, behind the page, so RefreshRow is needed before the spins
        // can show the new month.
        table->SetRecord(0, r, false, 1);
        page->RefreshRow();
        EXPECT_EQ(Spin(S::IDC_ON_DAY_SPIN)->Upper(), 31) << c.off;
        EXPECT_EQ(Spin(S::IDC_OFF_DAY_SPIN)->Upper(), c.upper) << c.off;
    }
}

TEST_F(SourcePage, YearOutsideTheAcceptedRangeIsRefused)
{
    Show({Scheduled("03-10-2026 10:00:00", "03-10-2026 12:00:00")});
    // The two years lie just outside the range at either end. The boxes are cleared on each pass
    // so that exactly one message is counted per year.
    for (const char* year : {"1969", "2038"}) {
        boxes.Clear();
        Type(S::IDC_ON_YEAR, year);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << year;
        EXPECT_EQ(boxes.Boxes()[0].text, "Enter an integer between 1970 and 2037.");
        EXPECT_FALSE(table->IsModified());
        EXPECT_EQ(RecordText(Row().szTimeOn), "03-10-2026 10:00:00");
    }
    // The spin has the same limits as the typed check, so stepping cannot reach a year that typing
    // would refuse.
    EXPECT_EQ(Spin(S::IDC_ON_YEAR_SPIN)->Lower(), 1970);
    EXPECT_EQ(Spin(S::IDC_ON_YEAR_SPIN)->Upper(), 2037);
}

TEST_F(SourcePage, StoredElapsedIsAlwaysTheSpanOfTheStoredTimes)
{
    Show({Scheduled("03-10-2026 10:00:00", "03-10-2026 12:00:00")});
    {
        // Elapsed fields changed behind the rule's back.
        const QSignalBlocker days(Edit(S::IDC_ELAPSED_DAYS));
        // With signals blocked, the new texts do not trigger the rule. The fields then claim 9
        // days and 05:00:00 while the times are still two hours apart.
        const QSignalBlocker time(Edit(S::IDC_ELAPSED_TIME));
        Edit(S::IDC_ELAPSED_DAYS)->setText("9");
        Edit(S::IDC_ELAPSED_TIME)->setText("05:00:00");
    }
    // A commit from an unrelated field stores the span of the two times, 0 02:00:00. The false
    // elapsed text must neither be saved nor move Time Off.
    Type(S::IDC_DECK_NAME, "Deck C");
    EXPECT_EQ(RecordText(Row().szElapsedScheduleTime), "0 02:00:00");
    EXPECT_EQ(RecordText(Row().szTimeOff), "03-10-2026 12:00:00");
}

TEST_F(SourcePage, BrowseSetsTheClipNameWithoutExtensionAndCommits)
{
    const std::string clips = (ecltest::TempFolders::Work() / "clips").string();
    const std::string dotted = (ecltest::TempFolders::Work() / "my.clips").string();
    std::filesystem::create_directories(clips);
    std::filesystem::create_directories(dotted);
    // Browse is disabled without an encoder, so one is attached before the row is shown.
    UseEncoder();
    Show({Clip()});
    ASSERT_TRUE(Enabled(S::IDC_BROWSE));
    // The answer has to be queued before the click, because the dialog is answered while the click
    // is being handled.
    boxes.QueueFile(clips + "/intro.mpg");
    Click(S::IDC_BROWSE);
    ASSERT_EQ(boxes.Dialogs().size(), 1u);
    EXPECT_EQ(boxes.Dialogs()[0].title, "Select An Output File");
    EXPECT_FALSE(boxes.Dialogs()[0].open);
    EXPECT_EQ(RecordText(Row().szClipName), clips + "/intro");
    EXPECT_EQ(Edit(S::IDC_CLIP_NAME)->text().toStdString(), clips + "/intro");

    // Cutting at the last dot of the whole path would shorten this one to the folder's "my". Only
    // a dot in the file name may count.
    boxes.QueueFile(dotted + "/late"); // a dot in a folder is no extension
    Click(S::IDC_BROWSE);
    EXPECT_EQ(RecordText(Row().szClipName), dotted + "/late");
    boxes.QueueFile(std::nullopt); // cancelled
    Click(S::IDC_BROWSE);
    EXPECT_EQ(RecordText(Row().szClipName), dotted + "/late");
}

TEST_F(SourcePage, EnableRulesOfTheEncodeModesAndTheEncoder)
{
    Show({Scheduled("03-10-2026 10:00:00", "03-10-2026 12:00:00", "VTR Only"),
          Scheduled("03-10-2026 10:00:00", "03-10-2026 12:00:00", "Scheduler Only"),
          Scheduled("03-10-2026 10:00:00", "03-10-2026 12:00:00", "Scheduler & VTR")});
    // Row 0 is "VTR Only": the schedule fields are disabled, while the marks and the deck controls
    // are enabled.
    for (int id : {S::IDC_ON_MONTH, S::IDC_ON_DAY, S::IDC_ON_DAY_SPIN, S::IDC_TIME_ON, S::IDC_OFF_YEAR,
                   S::IDC_OFF_YEAR_SPIN, S::IDC_ELAPSED_DAYS, S::IDC_ELAPSED_TIME})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(S::IDC_MARK_IN));
    EXPECT_TRUE(Enabled(S::IDC_DECK_SPIN));
    // No encoder: no output file.
    EXPECT_FALSE(Enabled(S::IDC_CLIP_NAME));
    EXPECT_FALSE(Enabled(S::IDC_BROWSE));

    // "Scheduler Only" is the reverse: the deck controls are disabled and the schedule is enabled.
    page->LoadRow(1);
    for (int id : {S::IDC_MARK_IN, S::IDC_DECK_NUMBER, S::IDC_DECK_SPIN, S::IDC_PREROLL, S::IDC_PREROLL_SPIN,
                   S::IDC_ACCURACY_SPIN})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(S::IDC_OFF_MONTH));
    EXPECT_TRUE(Enabled(S::IDC_ELAPSED_DAYS_SPIN));

    // With both in use, Time On and Mark Out are enabled but Time Off is not.
    page->LoadRow(2);
    EXPECT_TRUE(Enabled(S::IDC_TIME_ON));
    EXPECT_FALSE(Enabled(S::IDC_TIME_OFF));
    EXPECT_TRUE(Enabled(S::IDC_MARK_OUT));

    UseEncoder();
    page->RefreshRow();
    EXPECT_TRUE(Enabled(S::IDC_CLIP_NAME));
    // An attached encoder is not enough for choosing an output file: while it is busy, Browse is
    // disabled again.
    encoder.busy = 1;
    page->RefreshRow();
    EXPECT_FALSE(Enabled(S::IDC_BROWSE));
    EncodingFlagsScope encoding(true, false);
    page->RefreshRow();
    EXPECT_FALSE(Enabled(S::IDC_SMPTE_30));
    EXPECT_FALSE(Enabled(S::IDC_VTR_ONLY));
}

TEST_F(SourcePage, DeckSpinStepsFromDeckToDeck)
{
    ECLRECORD r = Clip();
    r.nVtrNumber = 3;
    Show({r});
    // The numbers have gaps, so a step to the next listed deck (3 to 7 to 12) cannot be confused
    // with adding one.
    FakeVtrNodes nodes({3, 7, 12});
    RegisterVtrNodeList(&nodes);
    Spin(S::IDC_DECK_SPIN)->Step(1);
    EXPECT_EQ(Edit(S::IDC_DECK_NUMBER)->text(), "7");
    Spin(S::IDC_DECK_SPIN)->Step(1);
    EXPECT_EQ(Edit(S::IDC_DECK_NUMBER)->text(), "12");
    Spin(S::IDC_DECK_SPIN)->Step(-1);
    EXPECT_EQ(Edit(S::IDC_DECK_NUMBER)->text(), "7");
    // Without a registered list there is no deck to step to, so the number 31 must stay as it is.
    RegisterVtrNodeList(nullptr);
    Edit(S::IDC_DECK_NUMBER)->setText("31");
    Spin(S::IDC_DECK_SPIN)->Step(1);
    EXPECT_EQ(Edit(S::IDC_DECK_NUMBER)->text(), "31");
}

} // namespace
