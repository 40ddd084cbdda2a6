// The panel base: fixed size, close query default, tooltip texts of the panel's toolbar.

#include "src/controls/Panel.h"

#include <QAction>
#include <QHelpEvent>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// Tests the panel base through a small subclass that supplies extra tooltip text for one command.
// A tip starts from the command's string resource, and GetToolTipExtra is asked for the part to
// append. The tests read the result directly from ToolTipText and also by the longer way, through
// a toolbar button and a help event.
class ExtraPanel : public CPanel {
public:
    ExtraPanel() { SetPanelSize(730, 130); }
    void GetToolTipExtra(res::Id id, std::string& extra) override
    {
        // Other ids get an empty extra, so ID_RECORD shows plain "Record" even while m_extra is
        // set.
        extra = id == res::ID_APPEND_CLIP ? m_extra : std::string();
    }
    std::string m_extra;
};

TEST(Panel, FixedSizeAndCloseQuery)
{
    ExtraPanel panel;
    EXPECT_EQ(panel.PanelSize(), QSize(730, 130));
    // Equal minimum and maximum sizes keep a layout or a user from resizing the panel.
    EXPECT_EQ(panel.minimumSize(), panel.maximumSize());
    EXPECT_TRUE(panel.CanClose());
}

TEST(Panel, ToolTipIsTheTextAfterTheNewlinePlusExtra)
{
    // The extra follows " - " and an empty one adds no dash. No value at all, as opposed to an
    // empty string, means there is no tip.
    struct Case {
        res::Id id;
        std::string extra;
        std::optional<QString> expected;
    } cases[] = {
        {res::ID_APPEND_CLIP, "", QStringLiteral("Append Clip")},
        {res::ID_APPEND_CLIP, "row 3", QStringLiteral("Append Clip - row 3")},
        {res::ID_RECORD, "ignored", QStringLiteral("Record")},
        {res::IDS_CAPTION, "", std::nullopt},  // a string without "\n"
        {4242, "", std::nullopt},              // no string at all
        {0, "", std::nullopt},
    };
    ExtraPanel panel;
    for (const Case& c : cases) {
        panel.m_extra = c.extra;
        EXPECT_EQ(panel.ToolTipText(c.id), c.expected) << c.id << " " << c.extra;
    }
}

TEST(Panel, LongToolTipIsCutNotDropped)
{
    ExtraPanel panel;
    // "Append Clip - " has 14 characters, so the whole tip would be 214 long.
    panel.m_extra = std::string(200, 'x');
    const auto tip = panel.ToolTipText(res::ID_APPEND_CLIP);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->size(), CPanel::kMaxToolTip);
    EXPECT_TRUE(tip->startsWith(QStringLiteral("Append Clip - xxx")));
}

TEST(Panel, ToolBarButtonsAskThePanelForTheirTip)
{
    ExtraPanel panel;
    panel.m_extra = "2 rows";
    auto* bar = new QToolBar(&panel);
    QAction* action = bar->addAction(QStringLiteral("append"));
    // The action's data carries the command id that belongs to the button.
    action->setData(res::ID_APPEND_CLIP);
    panel.show();
    panel.AttachToolTips(bar);
    QWidget* button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    // Sent straight to the button, so the test need not wait for the hover delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(button, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Append Clip - 2 rows"));
    // The tip is shared by the whole application and would otherwise stay up for later tests.
    QToolTip::hideText();
}

} // namespace
