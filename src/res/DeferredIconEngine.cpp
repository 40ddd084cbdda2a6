/*
 * Holds back an icon's factory until the first request to paint, measure or fetch a pixmap, and
 * forwards each such request to the icon it made. Clones share the factory and its result, so the
 * factory runs once however many copies of the QIcon exist.
 */
#include "src/res/DeferredIconEngine.h"

#include <QPainter>

CDeferredIconEngine::CDeferredIconEngine(std::function<QIcon()> make)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->make = std::move(make);
}

CDeferredIconEngine::CDeferredIconEngine(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
}

QIcon CDeferredIconEngine::Icon(std::function<QIcon()> make)
{
    return QIcon(new CDeferredIconEngine(std::move(make)));
}

const QIcon& CDeferredIconEngine::Made()
{
    Shared& shared = *m_shared;
    if (!shared.made) {
        // Set before the factory runs, so a nested request finds the still empty icon instead of
        // starting the factory again.
        shared.made = true;
        shared.icon = shared.make();
        // Frees whatever the factory captured.
        shared.make = nullptr;
    }
    return shared.icon;
}

void CDeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                QIcon::State state)
{
    Made().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap CDeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return Made().pixmap(size, mode, state);
}

QPixmap CDeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode,
                                          QIcon::State state, qreal scale)
{
    return Made().pixmap(size, scale, mode, state);
}

QSize CDeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return Made().actualSize(size, mode, state);
}

QList<QSize> CDeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return Made().availableSizes(mode, state);
}

bool CDeferredIconEngine::isNull()
{
    // Answers without making the icon: false until the factory has run, then the truth about its
    // result.
    return m_shared->made && m_shared->icon.isNull();
}

QString CDeferredIconEngine::key() const
{
    return QStringLiteral("CDeferredIconEngine");
}

QIconEngine* CDeferredIconEngine::clone() const
{
    return new CDeferredIconEngine(m_shared);
}
