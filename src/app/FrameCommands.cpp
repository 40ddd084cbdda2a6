/*
 * Holds the main window's commands as constant tables: menu entries, shortcuts, toolbar buttons
 * and the panel each forwarded command belongs to. Only the command id ties the tables together,
 * so a command that appears in several must carry the same id in each. Each table is a
 * function-local static, built on the first call and handed out by reference, so callers may keep
 * references into it. The forwarding table is private to the file and is reached through
 * FindForward.
 */
#include "src/app/FrameCommands.h"

#include <algorithm>

namespace frame {

using namespace res;

const std::vector<Menu>& MainMenu()
{
    // In Qt menu text the ampersand marks the key letter, so P&layer answers to L. The text after
    // a tab is only a label: ID_ECL_NEW reads Ctrl+N here, but its key sequence is listed
    // separately in Accelerators, so a changed shortcut needs both edited. An entry with id 0 and
    // null text stands between groups; code that walks the items has to test for it before using
    // the text.
    static const std::vector<Menu> menu = {
        {"E&CL",
         {{ID_ECL_NEW, "&New\tCtrl+N"},
          {ID_ECL_OPEN, "&Open...\tCtrl+O"},
          {ID_ECL_SAVE, "&Save\tCtrl+S"},
          {ID_ECL_SAVE_AS, "Save &As..."},
          {0, nullptr},
          {ID_ECL_NEW_DEFAULT, "Tavorinex Default"},
          {ID_ECL_OPEN_DEFAULT, "Open Default..."},
          {ID_ECL_SAVE_DEFAULT, "Save Default"},
          {ID_ECL_SAVE_DEFAULT_AS, "Save As Default ..."},
          {0, nullptr},
          {ID_APP_EXIT, "E&xit"}}},
        {"&Edit",
         {{ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
          {ID_EDIT_REDO, "&Redo\tCtrl+Y"},
          {0, nullptr},
          {ID_EDIT_CUT, "Cu&t\tCtrl+X"},
          {ID_EDIT_COPY, "&Copy\tCtrl+C"},
          {ID_EDIT_PASTE, "&Paste\tCtrl+V"}}},
        {"&View",
         {{ID_VIEW_TOOLBAR, "&Toolbar"},
          {ID_VIEW_STATUS_BAR, "&Status Bar"},
          {0, nullptr},
          {ID_COLUMN_CONFIGURATION, "&Column Configuration"}}},
        {"&Encoder",
         {{ID_ENCODER_NEW_OUTPUT_STREAM, "&New Output Stream"},
          {0, nullptr},
          {ID_ENCODER_PREVIEW, "&Preview Enabled"},
          {ID_ENCODER_FILE_OUTPUT, "&File Output Enabled"}}},
        {"P&layer",
         {{ID_PLAYER_OPEN, "&Open"},
          {ID_PLAYER_CLOSE, "&Close"},
          {0, nullptr},
          {ID_PLAYER_SETUP, "&Setup"},
          {0, nullptr},
          {ID_PLAYER_DETACH, "&Detach Viewer"}}},
        {"&TapeDeck", {{ID_VTR_SETUP, "VTR &Setup"}, {ID_VLAN_SETUP, "V-LAN Setup"}}},
        {"&Help",
         {{ID_HELP_FINDER, "&Help Topics"}, {0, nullptr}, {ID_APP_ABOUT, "&About Kivostream Pro..."}}},
    };
    return menu;
}

const std::vector<Accelerator>& Accelerators()
{
    // Each inner list holds alternatives of one stroke each: Cut has Ctrl+X and Shift+Delete.
    // Giving both to a single QKeySequence would instead make a chord, pressed one after the
    // other. ID_ENCODER_SETUP, ID_HELP and ID_CONTEXT_HELP have no entry in MainMenu, so no label
    // there shows their keys.
    static const std::vector<Accelerator> accelerators = {
        {ID_ECL_NEW, {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {ID_ECL_OPEN, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {ID_ECL_SAVE, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {ID_EDIT_UNDO, {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {ID_EDIT_REDO, {QKeySequence(Qt::CTRL | Qt::Key_Y)}},
        {ID_EDIT_CUT, {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_ENCODER_SETUP, {QKeySequence(Qt::CTRL | Qt::Key_D)}},
        {ID_HELP, {QKeySequence(Qt::Key_F1)}},
        {ID_CONTEXT_HELP, {QKeySequence(Qt::SHIFT | Qt::Key_F1)}},
    };
    return accelerators;
}

const std::vector<ToolButton>& ToolBar()
{
    // The six commands here are also in MainMenu under the same ids. The row with id 0 has a null
    // name and must be told apart before the name is used.
    static const std::vector<ToolButton> buttons = {
        {ID_ECL_NEW, "toolbar_ECLNEW"},   {ID_ECL_OPEN, "toolbar_ECLOPEN"},
        {ID_ECL_SAVE, "toolbar_ECLSAVE"}, {0, nullptr},
        {ID_EDIT_CUT, "toolbar_EDITCUT"}, {ID_EDIT_COPY, "toolbar_EDITCOPY"},
        {ID_EDIT_PASTE, "toolbar_EDITPASTE"},
    };
    return buttons;
}

namespace {

// Not every menu command has a row: ID_APP_EXIT, the toolbar and status bar entries and the two
// Help entries are missing, so FindForward returns null for them.
const std::vector<Forward>& Forwards()
{
    constexpr auto E = PanelKind::Ecl, V = PanelKind::Viewer, T = PanelKind::Tapedeck;
    // The two flags vary within a panel, so a new row cannot just copy its neighbour:
    // ID_APPLY_PAGE_TO_ENCODER has true and false, the row after it true and true. Keep one row
    // per id, as a second would never be found.
    static const std::vector<Forward> forwards = {
        // ECL panel.
        {ID_ECL_NEW, E, true, true},
        {ID_ECL_OPEN, E, true, true},
        {ID_ECL_SAVE, E, true, true},
        {ID_ECL_SAVE_AS, E, true, true},
        {ID_ECL_NEW_DEFAULT, E, true, true},
        {ID_ECL_OPEN_DEFAULT, E, true, true},
        {ID_ECL_SAVE_DEFAULT, E, true, true},
        {ID_ECL_SAVE_DEFAULT_AS, E, true, true},
        {ID_EDIT_UNDO, E, true, true},
        {ID_EDIT_REDO, E, true, true},
        {ID_EDIT_CUT, E, true, true},
        {ID_EDIT_COPY, E, true, true},
        {ID_EDIT_PASTE, E, true, true},
        {ID_COLUMN_CONFIGURATION, E, true, true},
        {ID_APPLY_PAGE_TO_ENCODER, E, true, false},
        {ID_APPLY_DEFAULT_SETTINGS, E, true, true},
        {ID_GOTO_FIRST_ROW, E, true, true},
        {ID_GOTO_PREVIOUS_ROW, E, false, true},
        {ID_GOTO_NEXT_ROW, E, false, true},
        {ID_GOTO_LAST_ROW, E, false, true},
        {ID_APPEND_CLIP, E, false, true},
        {ID_INSERT_APPEND, E, false, true},
        {ID_DELETE_ROW, E, false, true},
        {ID_APPLY_VTR_SETTINGS, E, false, true},
        {ID_NEW_OUTPUT_FILE, E, false, true},
        // Viewer panel.
        {ID_ENCODER_NEW_OUTPUT_STREAM, V, true, true},
        {ID_ENCODER_PREVIEW, V, true, true},
        {ID_ENCODER_FILE_OUTPUT, V, true, true},
        {ID_ENCODER_SETUP, V, true, true},
        {ID_PLAYER_OPEN, V, true, true},
        {ID_PLAYER_CLOSE, V, true, true},
        {ID_PLAYER_SETUP, V, true, true},
        {ID_PLAYER_DETACH, V, true, false},
        {ID_RECORD, V, false, true},
        {ID_CAPTURE_FRAME, V, false, true},
        {ID_STOP, V, false, true},
        {ID_PAUSE, V, false, true},
        {ID_PLAY_DECODER, V, false, true},
        {ID_GOTO_START_OF_CLIP, V, false, true},
        {ID_JUMP_REVERSE, V, false, true},
        {ID_JUMP_FORWARD, V, false, true},
        {ID_GOTO_END_OF_CLIP, V, false, true},
        {ID_STEP_REVERSE, V, false, true},
        {ID_STEP_FORWARD, V, false, true},
        // Tape-deck panel.
        {ID_VTR_SETUP, T, true, true},
        {ID_VLAN_SETUP, T, true, true},
        {ID_SEEK_MARK_IN, T, true, true},
        {ID_SEEK_MARK_OUT, T, true, true},
        {ID_EJECT_TAPE, T, true, true},
        {ID_REWIND, T, true, true},
        {ID_SHUTTLE_REVERSE, T, true, true},
        {ID_STOP_VTR, T, true, true},
        {ID_PAUSE_VTR, T, true, true},
        {ID_PLAY_VTR, T, true, true},
        {ID_SHUTTLE_FORWARD, T, true, true},
        {ID_FAST_FORWARD, T, true, true},
        {ID_VTR_STEP_REVERSE, T, true, true},
        {ID_VTR_STEP_FORWARD, T, false, true},
        {ID_LOOP_VTR, T, true, true},
    };
    return forwards;
}

} // namespace

const Forward* FindForward(res::Id id)
{
    const auto& forwards = Forwards();
    // Scans from the top and stops at the first match: ID_ECL_SAVE ends at the third row, which
    // names PanelKind::Ecl.
    const auto it = std::find_if(forwards.begin(), forwards.end(),
                                 [id](const Forward& f) { return f.id == id; });
    // The table is const and lives until the program exits, so the pointer stays valid; it still
    // belongs to the table and must not be deleted.
    return it == forwards.end() ? nullptr : &*it;
}

} // namespace frame
