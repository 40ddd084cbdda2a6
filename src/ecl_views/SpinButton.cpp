/*
 * Draws a narrow pair of arrow buttons that step a number, by itself or in a buddy edit. A click
 * goes through Step, which reads the position, runs the handler if there is one and stores the
 * clamped sum. With a buddy the edit's text is the position, so typed numbers count at the next
 * step.
 */
#include "src/ecl_views/SpinButton.h"

#include "src/ecl_views/PageEcl.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CSpinButton::CSpinButton(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {m_up, m_down}) {
        // A held button keeps sending clicks, each one a step; without focus it leaves the cursor
        // in the edit.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Two halves of the edit's height, however small.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        button->setMinimumSize(0, 0);
        button->setFixedWidth(16);
        layout->addWidget(button);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CSpinButton::sizeHint() const
{
    return {16, 22};
}

// Reversed bounds are swapped, since std::clamp needs them in order. The position itself is not
// moved here.
void CSpinButton::SetRange(int lower, int upper)
{
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
}

int CSpinButton::GetPos() const
{
    if (m_buddy != nullptr)
        return std::clamp(CPageEcl::IntegerText(m_buddy), m_lower, m_upper);
    return m_pos;
}

void CSpinButton::SetPos(int position)
{
    m_pos = std::clamp(position, m_lower, m_upper);
    if (m_buddy != nullptr)
        m_buddy->setText(QString::number(m_pos));
}

void CSpinButton::Step(int delta)
{
    if (!isEnabled())
        return;
    SpinDeltaNotification notification{GetPos(), delta};
    if (m_onDelta)
        m_onDelta(notification);
    // At an upper bound of 99, a step of 1 gives 100, which SetPos brings back to 99.
    SetPos(notification.iPos + notification.iDelta);
}
