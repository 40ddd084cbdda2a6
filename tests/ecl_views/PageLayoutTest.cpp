// The ten pages as the sheet shows them: tab order, each laid out inside the sheet's page area
// with no cut caption and no overlapping controls, and a picture of each with a typical row.

#include "tests/ecl_views/PageFixture.h"

#include "src/ecl_views/EclParameterPages.h"
#include "src/ecl_views/PageAudio.h"
#include "src/ecl_views/PageEvents.h"
#include "src/ecl_views/PageFilters.h"
#include "src/ecl_views/PageStreamProfile.h"
#include "src/ecl_views/PageTransport.h"
#include "src/ecl_views/SpinButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace pagetest;

namespace {

class PageLayout : public ecltest::TableTest {
protected:
    void TearDown() override
    {
        RegisterPageEncoder(nullptr);
        for (CPageEcl* p : pages)
            delete p;
        ecltest::TableTest::TearDown();
    }
    std::vector<CPageEcl*> pages;
    RecordingEncoder encoder;
};

// The controls a person sees: every visible edit, list, button, label and spin, but not the
// parts a control is made of.
std::vector<QWidget*> Controls(QWidget* page)
{
    std::vector<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page))
            continue;
        if (qobject_cast<QToolButton*>(w) != nullptr && dynamic_cast<CSpinButton*>(w->parentWidget()) != nullptr)
            continue;
        if (qobject_cast<QLineEdit*>(w) != nullptr && qobject_cast<QComboBox*>(w->parentWidget()) != nullptr)
            continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w)
            || qobject_cast<QLabel*>(w) || dynamic_cast<CSpinButton*>(w) || qobject_cast<QPlainTextEdit*>(w))
            out.push_back(w);
    }
    return out;
}

TEST_F(PageLayout, TenPagesInTabOrderEachFitsWithoutCutsOrOverlapsAndIsPictured)
{
    ECLRECORD r = ecltest::Record("Intro");
    SetRecordText(r.szComments, "Opening titles\r\nsecond take");
    SetRecordText(r.szEncodeMode, "Scheduler & VTR");
    ASSERT_GE(table->AddRecord(r, false, 1, true), 0);
    table->SetCurCell(0, 0);
    RegisterPageEncoder(&encoder);

    pages = CreateParameterPages();
    std::vector<QString> titles;
    for (CPageEcl* page : pages)
        titles.push_back(page->Title());
    EXPECT_EQ(titles, (std::vector<QString>{"Audio", "Color", "Comments", "Events", "Filters", "Source", "Stream",
                                            "System", "Transport", "Video"}));

    for (CPageEcl* page : pages) {
        const QString title = page->Title();
        page->SetTable(table.get());
        page->resize(kPageWidth, kPageHeight);
        page->show();
        page->OnSetActive();
        Pump();
        const QSize needed = page->minimumSizeHint();
        EXPECT_LE(needed.width(), kPageWidth) << title.toStdString();
        EXPECT_LE(needed.height(), kPageHeight) << title.toStdString();

        const std::vector<QWidget*> controls = Controls(page);
        for (QWidget* c : controls) {
            const QString name = c->objectName().isEmpty() ? c->property("text").toString() : c->objectName();
            if (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)) {
                EXPECT_GE(c->width(), c->sizeHint().width())
                    << title.toStdString() << ": caption cut: " << name.toStdString();
            }
            const QRect rect(c->mapTo(page, QPoint(0, 0)), c->size());
            EXPECT_TRUE(QRect(0, 0, kPageWidth, kPageHeight).contains(rect))
                << title.toStdString() << ": outside the page: " << name.toStdString();
        }
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                const QRect a(controls[i]->mapTo(page, QPoint(0, 0)), controls[i]->size());
                const QRect b(controls[j]->mapTo(page, QPoint(0, 0)), controls[j]->size());
                EXPECT_FALSE(a.intersects(b)) << title.toStdString() << ": overlap of "
                                              << controls[i]->objectName().toStdString() << " and "
                                              << controls[j]->objectName().toStdString();
            }

        const std::filesystem::path shot =
            std::filesystem::path(KIV_PAGE_SHOT_DIR) / ("page_" + title.toLower().replace(' ', '_').toStdString() + ".png");
        ASSERT_TRUE(page->grab().save(QString::fromStdString(shot.string()), "PNG")) << shot;
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
        page->OnKillActive();
        page->hide();
    }
}

TEST(PageKeyboardOrder, FollowsTheExchangeOrder)
{
    struct Case {
        std::unique_ptr<CPageEcl> page;
        std::vector<int> order;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<CPageTransport>(), {1246, 1216, 1210, 1215, 1310}});
    cases.push_back({std::make_unique<CPageEvents>(), {1209, 1208}});
    cases.push_back({std::make_unique<CPageAudio>(), {1145, 1146, 1147, 1148, 1149, 1151, 1150, 1152, 1153, 1154, 1155, 1156}});
    cases.push_back({std::make_unique<CPageFilters>(), {1216, 1139, 1135, 1136, 1197, 1255, 1319, 1318}});
    cases.push_back({std::make_unique<CPageStreamProfile>(),
                     {1186, 1170, 1168, 1171, 1173, 1157, 1180, 1176, 1177, 1178, 1179, 1172, 1169, 1184, 1182, 1174,
                      1185, 1187}});
    for (Case& c : cases) {
        const std::set<int> wanted(c.order.begin(), c.order.end());
        QWidget* first = c.page->findChild<QWidget*>(QString::number(c.order.front()));
        ASSERT_NE(first, nullptr);
        std::vector<int> seen;
        QWidget* w = first;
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
