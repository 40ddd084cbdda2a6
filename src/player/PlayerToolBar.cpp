#include "src/player/PlayerToolBar.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

const std::vector<PlayerButton>& PlayerToolBarButtons()
{
    using namespace res;
    static const std::vector<PlayerButton> buttons = {
        {ID_RECORD},           {0},
        {ID_GOTO_START_OF_CLIP}, {ID_JUMP_REVERSE}, {ID_STOP},         {ID_PAUSE},
        {ID_PLAY_DECODER},     {ID_JUMP_FORWARD},   {ID_GOTO_END_OF_CLIP}, {0},
        {ID_STEP_FORWARD},     {ID_STEP_REVERSE},
    };
    return buttons;
}

namespace {

QIcon RecordIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkRed, 2));
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(QRectF(6, 6, 20, 20));
    return QIcon(pixmap);
}

} // namespace

QIcon PlayerButtonIcon(res::Id id)
{
    using namespace res;
    QStyle* style = QApplication::style();
    switch (id) {
    case ID_RECORD:
        return RecordIcon();
    case ID_GOTO_START_OF_CLIP:
        return style->standardIcon(QStyle::SP_MediaSkipBackward);
    case ID_JUMP_REVERSE:
        return style->standardIcon(QStyle::SP_MediaSeekBackward);
    case ID_STOP:
        return style->standardIcon(QStyle::SP_MediaStop);
    case ID_PAUSE:
        return style->standardIcon(QStyle::SP_MediaPause);
    case ID_PLAY_DECODER:
        return style->standardIcon(QStyle::SP_MediaPlay);
    case ID_JUMP_FORWARD:
        return style->standardIcon(QStyle::SP_MediaSeekForward);
    case ID_GOTO_END_OF_CLIP:
        return style->standardIcon(QStyle::SP_MediaSkipForward);
    case ID_STEP_FORWARD:
        return style->standardIcon(QStyle::SP_ArrowRight);
    case ID_STEP_REVERSE:
        return style->standardIcon(QStyle::SP_ArrowLeft);
    default:
        return QIcon();
    }
}
