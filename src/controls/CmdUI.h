#pragma once
// The answer to one enable/check query: what a menu item, accelerator or toolbar button shows.

#include "src/res/Resource.h"

class CCmdUI {
public:
    explicit CCmdUI(res::Id id) : m_id(id) {}

    res::Id Id() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; }
    void SetCheck(bool on = true) { m_checked = on; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }

private:
    res::Id m_id;
    bool m_enabled = true;
    bool m_checked = false;
};
