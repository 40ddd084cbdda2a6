#pragma once

#include <string_view>

// The few things the enable rules do to a page control. The parameter pages
// implement these over their widgets; the rules never see a widget.
class IParamControl {
public:
    virtual ~IParamControl() = default;
    virtual void Enable(bool enabled) = 0;
    virtual void SetCaption(std::string_view caption) = 0;
};

// A combo box. Searches start after the entry startAfter (-1: from the first)
// and wrap around; they answer the entry's index or -1.
class IParamCombo : public IParamControl {
public:
    virtual void ResetContent() = 0;
    virtual int AddString(std::string_view text) = 0;
    virtual int FindStringPrefix(int startAfter, std::string_view prefix) const = 0;
    virtual int FindStringExact(int startAfter, std::string_view text) const = 0;
    virtual void SetCurSel(int index) = 0;
};

// An up-down control.
class IParamSpin : public IParamControl {
public:
    virtual void SetRange(int lower, int upper) = 0;
    virtual void GetRange(int& lower, int& upper) const = 0;
    virtual int GetPos() const = 0;
    virtual void SetPos(int position) = 0;
};

// A spin's step notification: the position before the step and the step,
// which a handler may change.
struct SpinDeltaNotification {
    int iPos = 0;
    int iDelta = 0;
};
