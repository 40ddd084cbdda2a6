#pragma once
// The answer to one enable/check query: what a menu item, accelerator or toolbar button shows.

#include "src/res/Resource.h"

#include <optional>

class CCmdUI {
public:
    explicit CCmdUI(res::Id id) : m_id(id) {}

    res::Id Id() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; }
    void SetCheck(bool on = true) { m_checked = on; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked.value_or(false); }
    // Whether the answer sets the check state at all; an item nobody checks keeps its own.
    bool HasCheck() const { return m_checked.has_value(); }

private:
    res::Id m_id;
    bool m_enabled = true;
    std::optional<bool> m_checked;
};
