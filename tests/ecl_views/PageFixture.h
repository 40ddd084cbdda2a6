#pragma once
// A parameter page over a clip table on a real grid: the page is given the table, shown and
// activated on a chosen row; a recording encoder stands in for the board when a test registers it.

#include "tests/ecl/TableFixture.h"
#include "tests/params/ParamFakes.h"

#include "src/controls/CmdUI.h"
#include "src/ecl_views/PageEcl.h"
#include "src/ecl_views/SpinButton.h"
#include "src/params/EclDataType.h"
#include "src/params/Registrations.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <cstring>
#include <memory>

namespace pagetest {

// Room for a page on its own, outside the sheet (the layout test checks the pages in the panel).
inline constexpr int kPageWidth = 724;
inline constexpr int kPageHeight = 240;

template <class Page>
class PageTest : public ecltest::TableTest {
protected:
    void SetUp() override
    {
        ecltest::TableTest::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(kPageWidth, kPageHeight);
        page = new Page(host.get());
        page->resize(kPageWidth, kPageHeight);
        page->SetTable(table.get());
    }
    void TearDown() override
    {
        RegisterPageEncoder(nullptr);
        host.reset();
        ecltest::TableTest::TearDown();
    }

    // Puts the records into the table and shows row `row` on the page.
    void Show(const std::vector<ECLRECORD>& records, int row = 0)
    {
        for (const ECLRECORD& r : records)
            ASSERT_GE(table->AddRecord(r, false, 1, true), 0);
        table->SetModified(false);
        table->SetCurCell(0, row);
        host->show();
        page->OnSetActive();
    }
    void UseEncoder() { RegisterPageEncoder(&encoder); }

    template <class W>
    W* Ctl(int id)
    {
        W* w = page->template findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    QLineEdit* Edit(int id) { return Ctl<QLineEdit>(id); }
    QAbstractButton* Button(int id) { return Ctl<QAbstractButton>(id); }
    QComboBox* Combo(int id) { return Ctl<QComboBox>(id); }
    CSpinButton* Spin(int id) { return Ctl<CSpinButton>(id); }
    bool Enabled(int id) { return page->template findChild<QWidget*>(QString::number(id))->isEnabled(); }

    // Types a text into an edit and leaves it.
    void Type(int id, const QString& text)
    {
        Edit(id)->setText(text);
        page->OnCommand(CPageEcl::kEditKillFocus, id);
    }
    void Click(int id) { Button(id)->click(); }
    void Choose(int id, const QString& text)
    {
        QComboBox* combo = Combo(id);
        combo->setCurrentIndex(combo->findText(text));
        page->OnCommand(CPageEcl::kComboSelChange, id);
    }

    ECLRECORD Row(int row = 0)
    {
        ECLRECORD r{};
        table->GetRecord(row, &r);
        return r;
    }
    // An edit committed one undo step: one Undo brings the previous record back.
    void ExpectOneUndoStep(const ECLRECORD& before, int row = 0)
    {
        EXPECT_TRUE(table->IsModified());
        table->Undo();
        const ECLRECORD after = Row(row);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        CCmdUI more(res::Id{});
        table->OnUpdateUndo(&more);
        EXPECT_FALSE(more.IsEnabled()) << "the edit left more than one undo step";
    }

    RecordingEncoder encoder;
    std::unique_ptr<QWidget> host;
    Page* page = nullptr;
};

inline ECLRECORD Clip(const char* name = "Clip1")
{
    ECLRECORD r = ecltest::Record(name);
    return r;
}

} // namespace pagetest
