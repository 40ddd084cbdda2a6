/*
 * Keeps one QAction per command and passes its trigger to Route, which queries the target chain
 * and runs the command on the first taker. Query works out a command's state and Apply copies it
 * to an action. The chain comes from a callback that is called afresh for each query and each run,
 * so it may change in between; null entries are skipped.
 */
#include "src/app/CommandRouter.h"

#include <QAction>
#include <QPointer>

CCommandRouter::CCommandRouter(QObject* actionParent, Chain chain)
    : QObject(actionParent), m_actionParent(actionParent), m_chain(std::move(chain))
{
}

QAction* CCommandRouter::Action(res::Id id)
{
    const auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(m_actionParent);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { Route(id); });
    m_actions.emplace(id, action);
    return action;
}

void CCommandRouter::TrackAction(res::Id id, QAction* action)
{
    m_tracked.emplace_back(id, action);
    connect(action, &QObject::destroyed, this, [this, action] {
        // The action is already being destroyed here, so its pointer is only compared, never
        // dereferenced.
        std::erase_if(m_tracked, [action](const auto& entry) { return entry.second == action; });
    });
}

CCmdUI CCommandRouter::Query(res::Id id) const
{
    CCmdUI ui(id);
    const auto chain = m_chain();
    for (CCmdTarget* target : chain)
        if (target && target->OnUpdateCmdUI(ui))
            return ui;
    // Nobody answers the query: enabled exactly when someone handles the command.
    bool handled = false;
    // With three targets of which only the last has the command, handled goes false, false, true
    // and the command is enabled.
    for (CCmdTarget* target : chain)
        handled = handled || (target && target->HasCommand(id));
    ui.Enable(handled);
    return ui;
}

bool CCommandRouter::Route(res::Id id)
{
    // An accelerator may fire between two refreshes: ask again before running.
    const CCmdUI ui = Query(id);
    // Qt flips a checkable action before it emits triggered; this puts the queried check back, and
    // it updates the enabled state even when the command is refused below.
    if (auto it = m_actions.find(id); it != m_actions.end())
        Apply(it->second, id, ui);
    if (!ui.IsEnabled())
        return false;
    bool ran = false;
    for (CCmdTarget* target : m_chain()) {
        if (target && target->OnCmdMsg(id)) {
            ran = true;
            break;
        }
    }
    UpdateAll();
    return ran;
}

void CCommandRouter::Apply(QAction* action, res::Id id, const CCmdUI& ui) const
{
    (void)id;
    action->setEnabled(ui.IsEnabled());
    // A query that sets no check leaves the action's check state as it was.
    if (!ui.HasCheck())
        return;
    if (!action->isCheckable())
        action->setCheckable(true);
    action->setChecked(ui.IsChecked());
}

void CCommandRouter::UpdateAll()
{
    for (const auto& [id, action] : m_actions)
        Apply(action, id, Query(id));
    for (const auto& [id, action] : m_tracked)
        Apply(action, id, Query(id));
}
