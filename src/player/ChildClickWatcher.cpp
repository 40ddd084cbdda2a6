/*
 * An event filter on the window keeps the set of watched child widgets current, and the same
 * filter on those children feeds left presses to Press, which measures the time since the one
 * before. Events are passed on untouched.
 */
#include "src/player/ChildClickWatcher.h"

#include "platform/win/Tick.h"

#include <QChildEvent>
#include <QMouseEvent>

ChildClickWatcher::ChildClickWatcher(QObject* window, std::uint64_t spanMs,
                                     std::function<void()> onPair)
    : QObject(window), m_window(window), m_spanMs(spanMs), m_onPair(std::move(onPair))
{
    window->installEventFilter(this);
    for (QObject* child : window->children())
        Watch(child);
}

void ChildClickWatcher::Watch(QObject* child)
{
    if (child != this && child->isWidgetType())
        child->installEventFilter(this);
}

void ChildClickWatcher::Press()
{
    const std::uint64_t now = win::GetTickCount64();
    // A gap equal to the span is not a pair. A pair does not clear the stored time, so three quick
    // presses call back twice.
    const bool pair = m_previous && now - *m_previous < m_spanMs;
    m_previous = now;
    if (pair && m_onPair)
        m_onPair();
}

bool ChildClickWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::ChildAdded)
            Watch(static_cast<QChildEvent*>(event)->child());
        else if (event->type() == QEvent::ChildRemoved)
            static_cast<QChildEvent*>(event)->child()->removeEventFilter(this);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Press();
    return false;
}
