/*
 * Leaves icon requests to the base style, except for the two toolbar extension icons, which it
 * answers with a recipe for making them later.
 */
#include "src/app/AppStyle.h"

#include "src/res/DeferredIconEngine.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleOption>

CAppStyle::CAppStyle() = default;

QIcon CAppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                              const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton &&
        standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The icon depends only on the direction of the bar it is asked for.
    const Qt::LayoutDirection direction =
        option ? option->direction : QGuiApplication::layoutDirection();
    // The recipe can outlive both the caller's option and the base style, so it copies the
    // direction and holds a QPointer; with the base gone it gives an empty icon.
    return CDeferredIconEngine::Icon([base = QPointer<QStyle>(baseStyle()), standardIcon,
                                      direction] {
        QStyleOption made;
        made.direction = direction;
        return base ? base->standardIcon(standardIcon, &made, nullptr) : QIcon();
    });
}
