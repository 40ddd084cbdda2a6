#pragma once
// An up-down control beside an edit: two arrow buttons holding a position within a range. Each
// step is first offered to the page (which may change the step), then the position moves, held
// to the range, and a buddy edit, when there is one, shows the new position. With a buddy the
// position is read from the buddy's text before each step, so a typed value is stepped from.

#include "src/params/ParamControls.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

class CSpinButton : public QWidget {
public:
    explicit CSpinButton(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* buddy) { m_buddy = buddy; }
    QLineEdit* Buddy() const { return m_buddy; }
    void SetRange(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int GetPos() const;
    // Held to the range; the buddy shows it.
    void SetPos(int position);

    // Called before each step with the position and the step, which it may change.
    void SetDeltaHandler(std::function<void(SpinDeltaNotification&)> handler) { m_onDelta = std::move(handler); }

    // One step as a click of the upper (+1) or lower (-1) arrow gives it.
    void Step(int delta);

    QSize sizeHint() const override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_buddy = nullptr;
    std::function<void(SpinDeltaNotification&)> m_onDelta;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};
