#pragma once
// An icon made only when it is first drawn or measured.

#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <memory>

// Toolbars are built with every button's icon, but nothing of an icon is needed until the
// window is drawn: reading the images can wait until then. Copies of the icon share one made
// icon.
class CDeferredIconEngine : public QIconEngine {
public:
    // Until it is made, the icon counts as one: callers tell an icon from none before asking for
    // a deferred one.
    explicit CDeferredIconEngine(std::function<QIcon()> make);

    static QIcon Icon(std::function<QIcon()> make);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QString key() const override;
    QIconEngine* clone() const override;

private:
    struct Shared {
        std::function<QIcon()> make;
        QIcon icon;
        bool made = false;
    };

    explicit CDeferredIconEngine(std::shared_ptr<Shared> shared);
    const QIcon& Made();

    std::shared_ptr<Shared> m_shared;
};
