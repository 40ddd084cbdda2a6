/*
 * Gives panels a fixed size, a background in the button colour, and toolbars whose commands go to
 * the panel's own command map. Tooltips are worked out twice from the same string resource: once
 * when a button is built and again when the pointer rests on it. The command id stored on the
 * button links the second step to the first.
 */
#include "src/controls/Panel.h"

#include "src/res/Strings.h"

#include <QAction>
#include <QHelpEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {
const char* const kCommandProperty = "kivCommandId";
}

CPanel::CPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void CPanel::SetPanelSize(int width, int height)
{
    m_panelSize = QSize(width, height);
    setFixedSize(m_panelSize);
}

void CPanel::paintEvent(QPaintEvent* event)
{
    {
        // Read at every paint, so a change of the system colours shows at once.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
    }
    // The block above ends the first painter before the frame opens its own; Qt does not allow two
    // active painters on one widget.
    QFrame::paintEvent(event);
}

std::optional<QString> CPanel::ToolTipText(res::Id id)
{
    if (id == 0)
        return std::nullopt;
    const auto text = res::LoadString(id);
    if (!text)
        return std::nullopt;
    // The tooltip is the part after the first newline: "Opens a file\nOpen" gives "Open", and an
    // extra of "F3" makes it "Open - F3". A string without a newline has no tooltip.
    const auto newline = text->find('\n');
    if (newline == std::string::npos)
        return std::nullopt;
    std::string tip = text->substr(newline + 1);
    std::string extra;
    GetToolTipExtra(id, extra);
    if (!extra.empty())
        tip += " - " + extra;
    // Converting first makes the limit count QString units, so the cut cannot split a UTF-8 byte
    // sequence.
    QString result = QString::fromStdString(tip);
    // A text too long for a tooltip is cut, never dropped.
    if (result.size() > kMaxToolTip)
        result.truncate(kMaxToolTip);
    return result;
}

QToolBar* CPanel::BuildPanelToolBar(const QString& name, int iconSize, const QString& prefix,
                                    const std::vector<res::Id>& ids,
                                    const std::function<QIcon(res::Id)>& icon,
                                    const QRect& geometry)
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(name);
    toolBar->setIconSize(QSize(iconSize, iconSize));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    for (const res::Id id : ids) {
        // An id of 0 in the list stands for a separator.
        if (id == 0) {
            toolBar->addSeparator();
            continue;
        }
        QAction* action = toolBar->addAction(icon(id), QString());
        // AttachToolTips reads this id back, so it has to run after the actions are added.
        // Separators carry no data and are skipped there.
        action->setData(id);
        action->setToolTip(ToolTipText(id).value_or(QString()));
        action->setObjectName(prefix + QString::number(id));
        // The panel's own toolbar sends its commands to the panel directly.
        connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
    }
    toolBar->setGeometry(geometry);
    AttachToolTips(toolBar);
    toolBar->show();
    return toolBar;
}

void CPanel::AttachToolTips(QToolBar* toolBar)
{
    for (QAction* action : toolBar->actions()) {
        bool ok = false;
        const uint id = action->data().toUInt(&ok);
        QWidget* button = toolBar->widgetForAction(action);
        if (!ok || id == 0 || !button)
            continue;
        button->setProperty(kCommandProperty, id);
        button->installEventFilter(this);
    }
}

bool CPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QVariant id = watched->property(kCommandProperty);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (id.isValid() && widget) {
            // The text is built afresh on each hover, so the extra part is current. Returning true
            // stops the button from showing the tip stored at build time; without a text the event
            // goes on as usual.
            const auto tip = ToolTipText(id.toUInt());
            if (tip) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), *tip, widget);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}
