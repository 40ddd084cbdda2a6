#include "src/player/PlayerToolBar.h"

#include "src/res/Bitmaps.h"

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

QIcon PlayerButtonIcon(res::Id id)
{
    using namespace res;
    // Designed bitmaps, like the other panels' toolbars: the style's media icons would be looked
    // up in the desktop's icon theme, which costs start-up more than the whole toolbar.
    const char* name = nullptr;
    switch (id) {
    case ID_RECORD: name = "player_RECORD"; break;
    case ID_GOTO_START_OF_CLIP: name = "player_GOTOSTART"; break;
    case ID_JUMP_REVERSE: name = "player_JUMPREV"; break;
    case ID_STOP: name = "player_STOP"; break;
    case ID_PAUSE: name = "player_PAUSE"; break;
    case ID_PLAY_DECODER: name = "player_PLAY"; break;
    case ID_JUMP_FORWARD: name = "player_JUMPFWD"; break;
    case ID_GOTO_END_OF_CLIP: name = "player_GOTOEND"; break;
    case ID_STEP_FORWARD: name = "player_STEPFWD"; break;
    case ID_STEP_REVERSE: name = "player_STEPREV"; break;
    default: return QIcon();
    }
    return LoadIcon(QString::fromLatin1(name));
}
