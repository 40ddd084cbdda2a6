#pragma once
// One QAction per command id, shared by menus, accelerators and toolbars. A command and its
// enable/check query are offered to a chain of targets in order; the first that handles it wins.
// A command that no target handles, and whose query nobody answers, is disabled.

#include "src/controls/CmdTarget.h"

#include <QObject>

#include <functional>
#include <map>
#include <vector>

class QAction;

class CCommandRouter : public QObject {
    Q_OBJECT
public:
    using Chain = std::function<std::vector<CCmdTarget*>()>;

    CCommandRouter(QObject* actionParent, Chain chain);

    // The action of a command, created on first use.
    QAction* Action(res::Id id);
    bool HasAction(res::Id id) const { return m_actions.count(id) != 0; }
    // An action that runs its own command (a panel's toolbar button) but takes its enabled and
    // checked state from the chain's query.
    void TrackAction(res::Id id, QAction* action);

    // Runs the command through the chain, if it is enabled now; true when a target ran it.
    bool Route(res::Id id);
    // The chain's answer to the command's query.
    CCmdUI Query(res::Id id) const;
    // Refreshes every action's enabled and checked state.
    void UpdateAll();

private:
    void Apply(QAction* action, res::Id id, const CCmdUI& ui) const;

    QObject* m_actionParent;
    Chain m_chain;
    std::map<res::Id, QAction*> m_actions;
    std::vector<std::pair<res::Id, QAction*>> m_tracked;
};
