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
    // `isNull` answers before the icon is made, so a caller can tell an icon from none.
    CDeferredIconEngine(std::function<QIcon()> make, bool isNull);

    static QIcon Icon(std::function<QIcon()> make, bool isNull = false);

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

    // Whether the icon has been made yet.
    bool IsMade() const { return m_shared->made; }

private:
    struct Shared {
        std::function<QIcon()> make;
        QIcon icon;
        bool made = false;
        bool isNull = false;
    };

    explicit CDeferredIconEngine(std::shared_ptr<Shared> shared);
    const QIcon& Made();

    std::shared_ptr<Shared> m_shared;
};
