#pragma once
// A command map: what an object does for a command id and how it answers the command's
// enable/check query. The frame offers every command and query to a chain of these.

#include "src/controls/CmdUI.h"

#include <functional>
#include <unordered_map>

class CCmdTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI&)>;

    virtual ~CCmdTarget() = default;

    // True when this target handles the command; the handler has then run.
    virtual bool OnCmdMsg(res::Id id);
    // True when this target answers the query; ui then holds its answer.
    virtual bool OnUpdateCmdUI(CCmdUI& ui);
    virtual bool HasCommand(res::Id id) const { return m_commands.count(id) != 0; }

protected:
    void OnCommand(res::Id id, Handler handler) { m_commands[id] = std::move(handler); }
    void OnUpdate(res::Id id, UpdateHandler handler) { m_updates[id] = std::move(handler); }

private:
    std::unordered_map<res::Id, Handler> m_commands;
    std::unordered_map<res::Id, UpdateHandler> m_updates;
};
