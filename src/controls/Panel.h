#pragma once
// The base of the panels the main frame stacks: a fixed-size bordered view with a button-face
// background, a close query, and tooltip texts for the buttons of the panel's own toolbar.

#include "src/controls/CmdTarget.h"

#include <QFrame>
#include <QIcon>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QToolBar;

class CPanel : public QFrame, public CCmdTarget {
    Q_OBJECT
public:
    explicit CPanel(QWidget* parent = nullptr);

    // The fixed size the frame creates and stacks the panel at.
    QSize PanelSize() const { return m_panelSize; }

    // May the application close now?
    virtual bool CanClose() { return true; }
    // Extra tooltip text for a command; empty for none.
    virtual void GetToolTipExtra(res::Id id, std::string& extra) { (void)id; extra.clear(); }

    // The view's initial update, right after the frame has created the panel.
    virtual void OnInitialUpdate() {}
    // The panel's step of start-up, run by the frame once every panel exists.
    virtual void InitPanel() {}
    // The frame's periodic refresh, while the panel is shown.
    virtual void UpdateFromTimer() {}

    // The tooltip of a command: the text after the first "\n" of its string, then " - " and
    // the extra text when there is one; cut to what a tooltip holds. Nothing when the command
    // has no string or its string has no "\n".
    std::optional<QString> ToolTipText(res::Id id);
    // The longest tooltip, in characters.
    static constexpr int kMaxToolTip = 79;

    // Supplies the tooltips of a toolbar's buttons whose actions carry a command id as data.
    void AttachToolTips(QToolBar* toolBar);

protected:
    // The panel's own toolbar at `geometry`, shown: a button per command (0 a separator) with
    // its image and tooltip, named `prefix` and the id, sending its command to the panel.
    QToolBar* BuildPanelToolBar(const QString& name, int iconSize, const QString& prefix,
                                const std::vector<res::Id>& ids,
                                const std::function<QIcon(res::Id)>& icon, const QRect& geometry);
    void SetPanelSize(int width, int height);
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize m_panelSize;
};
