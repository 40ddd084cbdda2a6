#pragma once
// The application's style: the desktop's, with the toolbars' extension icons made when needed.

#include <QProxyStyle>

// Every toolbar and the menu bar ask the style for their extension button's icon when they are
// made. The style reads those images by guessing their format, which loads every image-format
// plugin installed, at start-up, for a button that shows only when a bar is too narrow for its
// buttons.
class CAppStyle : public QProxyStyle {
public:
    CAppStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;
};
