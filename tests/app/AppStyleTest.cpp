// Icons made when first drawn: the toolbars' bitmaps and the style's toolbar-extension icons.

#include "src/app/AppStyle.h"
#include "src/res/Bitmaps.h"
#include "src/res/DeferredIconEngine.h"

#include <QStyleOption>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Renders at one fixed size and converts to one pixel format, so that two results can be compared
// as images whatever format their pixmaps had.
QImage Drawn(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(32, 32), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DeferredIconTest, IsMadeOnceWhenFirstDrawnAndDrawsWhatItWasMadeOf)
{
    const QPixmap bitmap = res::LoadBitmap(QStringLiteral("ecl_UNDO"));
    ASSERT_FALSE(bitmap.isNull());
    int made = 0;
    // The maker counts its own runs through the captured reference; the checks on made below
    // depend on that.
    const QIcon icon = CDeferredIconEngine::Icon([&] {
        ++made;
        return QIcon(bitmap);
    });

    QToolBar bar;
    bar.setIconSize(QSize(32, 32));
    bar.addAction(icon, QStringLiteral("Undo"));
    bar.adjustSize();
    EXPECT_EQ(made, 0) << "building and laying out the bar needs none of the icon";
    EXPECT_FALSE(icon.isNull());

    // Copies of a QIcon share their engine. Drawing the copy first makes the icon there, and the
    // original must then draw without running the maker again.
    const QIcon copy = icon;
    EXPECT_EQ(Drawn(copy), bitmap.toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_NE(Drawn(icon, QIcon::Disabled), Drawn(icon)) << "the disabled look is made from it";
    // Grabbing paints the bar into a pixmap, so the button draws its icon although the bar was
    // never shown.
    bar.grab();
    EXPECT_EQ(made, 1) << "copies and every mode share one made icon";
}

TEST(DeferredIconTest, ABitmapIconIsNullOnlyWithoutTheBitmap)
{
    // An unknown name has to give a null icon at once, so callers can test for it before anything
    // is drawn.
    EXPECT_TRUE(res::LoadIcon(QStringLiteral("no_such_bitmap")).isNull());
    const QIcon icon = res::LoadIcon(QStringLiteral("player_PLAY"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(Drawn(icon), res::LoadBitmap(QStringLiteral("player_PLAY"))
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32));
}

TEST(AppStyleTest, ToolBarExtensionIconsAreTheDesktopStylesForEachDirection)
{
    CAppStyle style;
    for (const auto pixmap : {QStyle::SP_ToolBarHorizontalExtensionButton,
                              QStyle::SP_ToolBarVerticalExtensionButton}) {
        // With the two pixmaps this gives four combinations, each compared with what the base
        // style returns for the same option.
        for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            option.direction = direction;
            const QIcon mine = style.standardIcon(pixmap, &option, nullptr);
            const QIcon base = style.baseStyle()->standardIcon(pixmap, &option, nullptr);
            ASSERT_FALSE(base.isNull());
            EXPECT_EQ(Drawn(mine), Drawn(base)) << pixmap << " " << direction;
        }
    }
    const QIcon rtl = [&] {
        QStyleOption option;
        option.direction = Qt::RightToLeft;
        return style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option, nullptr);
    }();
    // The icon asked for without an option has no direction to go by; it must differ from the
    // right-to-left one, which shows that the option's direction is really used.
    EXPECT_NE(Drawn(rtl), Drawn(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton,
                                                    nullptr, nullptr)))
        << "a right-to-left bar's arrows point the other way";
}

} // namespace
