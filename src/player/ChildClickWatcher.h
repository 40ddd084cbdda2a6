#pragma once
// Watches the left-button-downs on a window's children and calls back when two come within a
// time span, as a parent window hears of its children's clicks.

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class ChildClickWatcher : public QObject {
    Q_OBJECT
public:
    // Watches the children that window has now and gets later.
    ChildClickWatcher(QObject* window, std::uint64_t spanMs, std::function<void()> onPair);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* child);
    void Press();

    QObject* m_window;
    std::uint64_t m_spanMs;
    std::function<void()> m_onPair;
    std::optional<std::uint64_t> m_previous;
};
