/*
 * Supplies the transport toolbar's button order and turns each command id into an icon. BitmapName
 * maps an id to a resource name, and TapedeckButtonIcon loads that image or falls back to a stock
 * one.
 */
#include "src/tapedeck/TapedeckToolBar.h"

#include "src/res/Bitmaps.h"

#include <QApplication>
#include <QStyle>

const std::vector<res::Id>& TapedeckToolBarButtons()
{
    using namespace res;
    // Built once on the first call, so the returned reference stays good for later callers.
    static const std::vector<res::Id> buttons = {
        ID_SEEK_MARK_IN, ID_SEEK_MARK_OUT, 0,
        ID_EJECT_TAPE, 0,
        ID_REWIND, ID_SHUTTLE_REVERSE, ID_STOP_VTR, ID_PAUSE_VTR, ID_PLAY_VTR, ID_SHUTTLE_FORWARD,
        ID_FAST_FORWARD, 0,
        ID_VTR_STEP_FORWARD, ID_VTR_STEP_REVERSE, 0,
        ID_LOOP_VTR,
    };
    return buttons;
}

namespace {

const char* BitmapName(res::Id id)
{
    using namespace res;
    switch (id) {
    case ID_SEEK_MARK_IN: return "toolbar_SEEKIN";
    case ID_SEEK_MARK_OUT: return "toolbar_SEEKOUT";
    case ID_EJECT_TAPE: return "toolbar_EJECT";
    case ID_REWIND: return "toolbar_REWIND";
    case ID_SHUTTLE_REVERSE: return "toolbar_SHUTTLEREV";
    case ID_STOP_VTR: return "toolbar_STOPVTR";
    case ID_PAUSE_VTR: return "toolbar_PAUSEVTR";
    case ID_PLAY_VTR: return "toolbar_PLAYVTR";
    case ID_SHUTTLE_FORWARD: return "toolbar_SHUTTLEFWD";
    case ID_FAST_FORWARD: return "toolbar_FASTFWD";
    case ID_VTR_STEP_FORWARD: return "toolbar_STEPFWD";
    case ID_VTR_STEP_REVERSE: return "toolbar_STEPREV";
    case ID_LOOP_VTR: return "toolbar_LOOPVTR";
    // The separator's 0 ends here as well as unknown ids.
    default: return nullptr;
    }
}

} // namespace

QIcon TapedeckButtonIcon(res::Id id)
{
    // An id without a name and an image that fails to load both reach the style's play icon, so
    // the caller gets no null icon from a failed load.
    if (const char* name = BitmapName(id)) {
        if (QIcon icon = res::LoadIcon(QString::fromLatin1(name)); !icon.isNull())
            return icon;
    }
    return QApplication::style()->standardIcon(QStyle::SP_MediaPlay);
}
