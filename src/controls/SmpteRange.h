#pragma once
// Ties an in, an out and a duration edit: a change typed into one keeps the other two consistent.

class CSmpteWnd;

class CSmpteRange {
public:
    void SetInEdit(CSmpteWnd* edit) { m_in = edit; }
    void SetOutEdit(CSmpteWnd* edit) { m_out = edit; }
    void SetDurationEdit(CSmpteWnd* edit) { m_duration = edit; }

    // Called by an edit of the range after a typed change.
    void OnEditChanged(CSmpteWnd* edit);

private:
    CSmpteWnd* m_in = nullptr;
    CSmpteWnd* m_out = nullptr;
    CSmpteWnd* m_duration = nullptr;
};
