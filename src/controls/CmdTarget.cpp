/*
 * Looks an id up in one of two maps and runs the handler found; false means no entry, so a caller
 * can ask another target.
 */
#include "src/controls/CmdTarget.h"

bool CCmdTarget::OnCmdMsg(res::Id id)
{
    const auto it = m_commands.find(id);
    if (it == m_commands.end())
        return false;
    // Copied: the handler may change this target's map.
    const Handler handler = it->second;
    handler();
    return true;
}

bool CCmdTarget::OnUpdateCmdUI(CCmdUI& ui)
{
    const auto it = m_updates.find(ui.Id());
    if (it == m_updates.end())
        return false;
    const UpdateHandler handler = it->second;
    handler(ui);
    return true;
}
