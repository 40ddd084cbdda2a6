// The ten pages as the ECL panel really shows them: every tab readable left of the row counter,
// each page laid out inside the page area the sheet gives it with no cut caption, no squashed or
// overlapping control and no edit too narrow for its value, and a picture of the panel on each.

#include "tests/ecl/TableFixture.h"
#include "tests/params/ParamFakes.h"

#include "src/ecl/ECLTable.h"
#include "src/ecl_views/ECLPropertySheet.h"
#include "src/ecl_views/PageAudio.h"
#include "src/ecl_views/PageEcl.h"
#include "src/ecl_views/PageEvents.h"
#include "src/ecl_views/PageFilters.h"
#include "src/ecl_views/PageStreamProfile.h"
#include "src/ecl_views/PageTransport.h"
#include "src/ecl_views/PanelECL.h"
#include "src/ecl_views/SpinButton.h"
#include "src/params/Registrations.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// Builds the real panel for each test, so the pages are measured at the size the sheet gives them
// and not at a size chosen by the test.
class PageLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both files go before the panel is created, so settings saved by an earlier run cannot
        // alter the layout. Removing a file that does not exist is no error. KIVOSTREAM_CONFIG_DIR
        // must be set, because a path cannot be made from the null that getenv would return.
        fs::remove(ecltest::TempFolders::Work() / "EclTableConfiguration.etc");
        fs::remove(fs::path(std::getenv("KIVOSTREAM_CONFIG_DIR")) / "kivostream.INI");
        CDataTbl::LoadLib();
        panel = std::make_unique<CPanelECL>();
        panel->OnInitialUpdate();
        panel->InitEclPanel();
        panel->show();
        // Sizes and positions mean something only once the window is up and laid out. A failed
        // ASSERT here in SetUp keeps the test body from running, though TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        sheet = panel->findChild<CECLPropertySheet*>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(panel->GetTable(), nullptr);
    }
    void TearDown() override
    {
        // The registration holds a pointer to the encoder member of this fixture, so it is cleared
        // before the fixture goes away, and before the panel and its pages are destroyed.
        RegisterPageEncoder(nullptr);
        panel.reset();
    }

    RecordingEncoder encoder;
    std::unique_ptr<CPanelECL> panel;
    // Found inside the panel and not owned here; it is gone once TearDown resets the panel.
    CECLPropertySheet* sheet = nullptr;
};

// The rectangle of w in the coordinates of ancestor, which must be a parent of w at some level.
// Controls in different group boxes can then be compared directly.
QRect RectIn(const QWidget* w, const QWidget* ancestor)
{
    return {w->mapTo(ancestor, QPoint(0, 0)), w->size()};
}

// A label for failure messages: the object name, which is the control's number on these pages,
// else a group box's title, else the "text" property. A widget without that property gives an
// empty string.
QString NameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title();
    return w->property("text").toString();
}

// The controls a person sees: every visible edit, list, button, label and spin, but not the
// parts a control is made of.
std::vector<QWidget*> Controls(QWidget* page)
{
    std::vector<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Asks about visibility relative to the page, so a control that was hidden on purpose is
        // left out.
        if (!w->isVisibleTo(page))
            continue;
        // The arrow buttons of a spin and the inner edit of an editable combo lie inside their
        // parent, so listing them too would report each one as overlapping it.
        if (qobject_cast<QToolButton*>(w) != nullptr && dynamic_cast<CSpinButton*>(w->parentWidget()) != nullptr)
            continue;
        if (qobject_cast<QLineEdit*>(w) != nullptr && qobject_cast<QComboBox*>(w->parentWidget()) != nullptr)
            continue;
        // Group boxes are left out on purpose: they surround other controls and would count as
        // overlaps. The layout test checks them separately.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w)
            || qobject_cast<QLabel*>(w) || dynamic_cast<CSpinButton*>(w) || qobject_cast<QPlainTextEdit*>(w))
            out.push_back(w);
    }
    return out;
}

// The width an edit's text gets inside its frame and margins.
int TextRoom(const QLineEdit* edit)
{
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    // An edit without a frame gets a line width of 0, so the style does not take off a border that
    // is not drawn.
    frame.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
    const QMargins margins = edit->textMargins();
    // The edit keeps a small margin of its own on either side of the text.
    constexpr int kInnerMargin = 2;
    // The inner margin counts on both sides: a contents width of 60 with no text margins leaves 56
    // for the text.
    return contents.width() - margins.left() - margins.right() - 2 * kInnerMargin;
}

// What is wrong with one control as laid out on its page, empty when nothing is.
std::vector<std::string> Faults(QWidget* c, const QRect& area, QWidget* page)
{
    // Faults are collected, not returned at the first, so one run reports everything wrong with a
    // control.
    std::vector<std::string> faults;
    if (!area.contains(RectIn(c, page)))
        faults.push_back("outside the page area");
    // For labels and buttons the size hint is the room the whole caption needs. Edits and combos
    // are measured by their contents further down.
    if (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)) {
        if (c->width() < c->sizeHint().width())
            faults.push_back("caption cut");
    }
    // A widget with no minimum hint reports -1 by -1, which no real size falls below, so it
    // passes.
    if (c->width() < c->minimumSizeHint().width() || c->height() < c->minimumSizeHint().height())
        faults.push_back("squashed below its minimum");
    // Measures the text shown at this moment, so the result depends on the row loaded before. Text
    // exactly as wide as the room still fits.
    if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        if (edit->fontMetrics().horizontalAdvance(edit->text()) > TextRoom(edit))
            faults.push_back("value \"" + edit->text().toStdString() + "\" does not fit");
    }
    if (auto* combo = qobject_cast<QComboBox*>(c)) {
        // Every entry of the list reads whole when chosen.
        for (int i = 0; i < combo->count(); ++i) {
            // A throwaway combo holding just this entry, in the same font, tells how wide a combo
            // must be to show it whole. The real combo's own hint would not say which entry is too
            // long.
            QComboBox probe;
            probe.setFont(combo->font());
            probe.addItem(combo->itemText(i));
            if (combo->width() < probe.sizeHint().width())
                faults.push_back("entry \"" + combo->itemText(i).toStdString() + "\" does not fit");
        }
    }
    return faults;
}

TEST_F(PageLayout, TabsReadableAndEveryPageFitsTheSheetsPageAreaAndIsPictured)
{
    ECLRECORD r = ecltest::Record("Intro");
    SetRecordText(r.szComments, "Opening titles\r\nsecond take");
    SetRecordText(r.szEncodeMode, "Scheduler & VTR");
    CECLTable* table = panel->GetTable();
    ASSERT_GE(table->AddRecord(r, false, 1, true), 0);
    ASSERT_GE(table->AddRecord(ecltest::Record("Outro"), false, 1, true), 0);
    table->SetCurCell(0, 0);
    // The row change is posted, so it takes effect only when the events are processed below. The
    // counter reading "1 of 2" confirms that it arrived before anything is measured.
    table->PostRowChanged();
    RegisterPageEncoder(&encoder);
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->RowCounterText(), QStringLiteral("1 of 2"));

    // Every tab whole, none under the row counter, no scrolling needed to reach one.
    QTabBar* bar = sheet->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    const auto* counter = panel->findChild<QLabel*>(QStringLiteral("eclRowCounter"));
    ASSERT_NE(counter, nullptr);
    // The ten pages plus the tab at index 0, which the page loop below skips.
    ASSERT_EQ(bar->count(), 11);
    for (int i = 0; i < bar->count(); ++i) {
        // tabRect is relative to the bar, so its corner is mapped to the panel, where the bar and
        // the counter are compared. A tab scrolled out of reach would lie outside the bar's
        // rectangle.
        const QRect tab(bar->mapTo(panel.get(), bar->tabRect(i).topLeft()), bar->tabRect(i).size());
        EXPECT_TRUE(RectIn(bar, panel.get()).contains(tab)) << "tab not shown: " << bar->tabText(i).toStdString();
        EXPECT_FALSE(tab.intersects(counter->geometry())) << "tab under the counter: " << bar->tabText(i).toStdString();
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
            << "tab text cut: " << bar->tabText(i).toStdString();
    }

    std::vector<QString> titles;
    for (int index = 1; index < sheet->count(); ++index) {
        sheet->setCurrentIndex(index);
        // Lets the layout of the newly shown page settle before its controls are measured.
        QCoreApplication::processEvents();
        auto* page = dynamic_cast<CPageEcl*>(sheet->currentWidget());
        ASSERT_NE(page, nullptr);
        const std::string title = page->Title().toStdString();
        titles.push_back(page->Title());

        // The area the sheet gives a page below its tab bar, as laid out.
        const QRect area(QPoint(0, 0), page->size());
        EXPECT_TRUE(RectIn(sheet, panel.get()).contains(RectIn(page, panel.get()))) << title;
        // If the layout needs more room than the page was given, Qt has to squeeze something, so
        // this fails even where no single control shows it.
        EXPECT_LE(page->minimumSizeHint().width(), area.width()) << title;
        EXPECT_LE(page->minimumSizeHint().height(), area.height()) << title;

        const std::vector<QWidget*> controls = Controls(page);
        EXPECT_FALSE(controls.empty()) << title;
        for (QWidget* c : controls)
            for (const std::string& fault : Faults(c, area, page))
                ADD_FAILURE() << title << ": " << NameOf(c).toStdString() << ": " << fault;
        // Starting j at i + 1 compares each pair once and never a control with itself: five
        // controls make ten pairs. Controls that only touch edges do not intersect.
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(RectIn(controls[i], page).intersects(RectIn(controls[j], page)))
                    << title << ": overlap of " << NameOf(controls[i]).toStdString() << " and "
                    << NameOf(controls[j]).toStdString();

        // Group boxes: whole, inside the page, none over another beside it.
        const QList<QGroupBox*> groups = page->findChildren<QGroupBox*>();
        for (QGroupBox* g : groups) {
            if (!g->isVisibleTo(page))
                continue;
            EXPECT_TRUE(area.contains(RectIn(g, page))) << title << ": group outside: " << g->title().toStdString();
            EXPECT_GE(g->width(), g->minimumSizeHint().width()) << title << ": group cut: " << g->title().toStdString();
            EXPECT_GE(g->height(), g->minimumSizeHint().height())
                << title << ": group squashed: " << g->title().toStdString();
            for (QGroupBox* other : groups) {
                // A group inside another must overlap it, so nested pairs are exempt and only
                // groups side by side are compared.
                if (other != g && other->isVisibleTo(page) && !g->isAncestorOf(other) && !other->isAncestorOf(g)) {
                    EXPECT_FALSE(RectIn(g, page).intersects(RectIn(other, page)))
                        << title << ": groups overlap: " << g->title().toStdString() << " and "
                        << other->title().toStdString();
                }
            }
        }

        // One picture per page, named after its title: "Audio" gives ecl_panel_audio.png.
        const fs::path shot = fs::path(KIV_PAGE_SHOT_DIR) / ("ecl_panel_" + page->Title().toLower().toStdString() + ".png");
        ASSERT_TRUE(panel->grab().save(QString::fromStdString(shot.string()), "PNG")) << shot;
        EXPECT_GT(fs::file_size(shot), 0u);
    }
    // The pages showed the row: its clip name is on the Source page.
    const QList<QLineEdit*> edits = sheet->findChildren<QLineEdit*>();
    EXPECT_TRUE(std::any_of(edits.begin(), edits.end(), [](const QLineEdit* e) { return e->text() == "Intro"; }));
    // Pins both the set of pages and their tab order.
    EXPECT_EQ(titles, (std::vector<QString>{"Audio", "Color", "Comments", "Events", "Filters", "Source", "Stream",
                                            "System", "Transport", "Video"}));
    sheet->setCurrentIndex(0);
}

TEST(PageKeyboardOrder, FollowsTheExchangeOrder)
{
    struct Case {
        std::unique_ptr<CPageEcl> page;
        std::vector<int> order;
    };
    // Filled by push_back because each case owns its page through a unique_ptr, which cannot be
    // copied out of a braced list.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<CPageTransport>(), {1246, 1216, 1210, 1215, 1310}});
    cases.push_back({std::make_unique<CPageEvents>(), {1209, 1208}});
    cases.push_back({std::make_unique<CPageAudio>(), {1145, 1146, 1147, 1148, 1149, 1151, 1150, 1152, 1153, 1154, 1155, 1156}});
    // Control numbers are looked up within one page only, so 1216 may stand here and in the
    // Transport list as well.
    cases.push_back({std::make_unique<CPageFilters>(), {1216, 1139, 1135, 1136, 1197, 1255, 1319, 1318}});
    cases.push_back({std::make_unique<CPageStreamProfile>(),
                     {1186, 1170, 1168, 1171, 1173, 1157, 1180, 1176, 1177, 1178, 1179, 1172, 1169, 1184, 1182, 1174,
                      1185, 1187}});
    for (Case& c : cases) {
        // Widgets not in the list are passed over, so a page may have others in its focus chain
        // without failing; only the relative order of the listed ones counts.
        const std::set<int> wanted(c.order.begin(), c.order.end());
        QWidget* first = c.page->findChild<QWidget*>(QString::number(c.order.front()));
        ASSERT_NE(first, nullptr);
        std::vector<int> seen;
        QWidget* w = first;
        // The chain is a ring and the walk begins at first, so the test for being back there must
        // come after the first step. A listed control that is not in the chain ends the walk after
        // one full round, and the shorter list then fails the comparison.
        do {
            bool numeric = false;
            const int id = w->objectName().toInt(&numeric);
            if (numeric && wanted.count(id) != 0 && std::find(seen.begin(), seen.end(), id) == seen.end())
                seen.push_back(id);
            w = w->nextInFocusChain();
        } while (w != first && seen.size() < c.order.size());
        EXPECT_EQ(seen, c.order) << c.page->Title().toStdString();
    }
}

} // namespace
