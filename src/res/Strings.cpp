/*
 * Looks up the text of a command or resource by its number in one table built into the program.
 * Command texts have two parts joined by a newline, the first a description and the second a short
 * name; the caption is a single line. LoadString() returns the text whole, so a caller that wants
 * one part splits it at the newline itself. An id without an entry gives an empty optional, which
 * callers can turn into a default with value_or().
 */
#include "src/res/Strings.h"

#include <unordered_map>

namespace res {

namespace {

// Returns the one table, shared by all lookups. As a function-local static it is built on the
// first call, once even if threads race, so code that runs during static initialisation cannot
// find it unbuilt.
const std::unordered_map<Id, const char*>& Table()
{
    // The key is the number, not the name: each number may stand here once, because the map holds
    // one entry per key. The values point to string literals, which live as long as the program,
    // so the table copies no text. For ID_REWIND the part before the newline is "Rewind the tape"
    // and the part after it is "Rewind".
    static const std::unordered_map<Id, const char*> table = {
        // The document string; the Append Clip command (also 128) shares it.
        {IDR_MAINFRAME, "Append Clip\nAppend Clip"},
        {IDS_CAPTION, "Kivostream Pro"},

        {ID_ECL_NEW, "Start a new clip list\nNew"},
        {ID_ECL_OPEN, "Open a clip list\nOpen"},
        {ID_ECL_SAVE, "Save the clip list\nSave"},
        {ID_ECL_SAVE_AS, "Save the clip list under a new name\nSave As"},
        {ID_ECL_NEW_DEFAULT, "Use the built-in default settings for new clips\nTavorinex Default"},
        {ID_ECL_OPEN_DEFAULT, "Open a default-settings file for new clips\nOpen Default"},
        {ID_ECL_SAVE_DEFAULT, "Save the default settings for new clips\nSave Default"},
        {ID_ECL_SAVE_DEFAULT_AS, "Save the default settings under a new name\nSave As Default"},
        {ID_APP_EXIT, "Quit the application\nExit"},

        {ID_EDIT_UNDO, "Undo the last change to the clip list\nUndo"},
        {ID_EDIT_REDO, "Redo the change last undone\nRedo"},
        {ID_EDIT_CUT, "Cut the selected rows to the clipboard\nCut"},
        {ID_EDIT_COPY, "Copy the selected rows to the clipboard\nCopy"},
        {ID_EDIT_PASTE, "Paste the rows from the clipboard\nPaste"},

        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle Toolbar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar"},
        {ID_COLUMN_CONFIGURATION, "Choose the columns of the clip list\nColumn Configuration"},
        {ID_VIEW_ALL, "Show all panels\nShow All"},

        {ID_ENCODER_NEW_OUTPUT_STREAM, "New Recorded output file.\nNew Recorded output file."},
        {ID_ENCODER_SETUP, "Encoder Setup\nEncoder Setup"},
        {ID_ENCODER_PREVIEW, "Enable preview during encoding\nEnable preview during encoding"},
        {ID_ENCODER_FILE_OUTPUT, "Enable file output during encoding\nEnable file output during encoding"},

        {ID_PLAYER_OPEN, "Open a file for playing\nOpen a file for playing"},
        {ID_PLAYER_CLOSE, "Close the current player file\nClose the current player file"},
        {ID_PLAYER_SETUP, "Setup the player\nSetup the player"},
        {ID_PLAYER_DETACH, "Detach the viewer from the panel\nDetach the viewer from the panel"},

        {ID_VTR_SETUP, "Choose and set up the tape deck\nVTR Setup"},
        {ID_VLAN_SETUP, "Set up the V-LAN serial link\nV-LAN Setup"},

        {ID_APP_ABOUT, "Show the program version\nAbout"},
        {ID_HELP_FINDER, "List the help topics\nHelp Topics"},
        {ID_CONTEXT_HELP, "Show help for the item clicked next\nHelp"},
        {ID_HELP, "Show help for the current task\nHelp"},
        {ID_DEFAULT_HELP, "Show help\nHelp"},

        {ID_APPLY_PAGE_TO_ENCODER, "Apply Page Encoder Settings\nApply Page To Encoder"},
        {ID_APPLY_DEFAULT_SETTINGS, "Apply Default Settings\nApply Default Settings"},
        {ID_GOTO_FIRST_ROW, "Go to the first row\nGoto First Row"},
        {ID_GOTO_PREVIOUS_ROW, "Go to the previous row\nGoto Previous Row"},
        {ID_GOTO_NEXT_ROW, "Go to the next row\nGoto Next Row"},
        {ID_GOTO_LAST_ROW, "Go to the last row\nGoto Last Row"},
        {ID_INSERT_APPEND, "Insert Append\nInsert Append"},
        {ID_DELETE_ROW, "Delete Row\nDelete Row"},
        {ID_APPLY_VTR_SETTINGS, "Apply VTR Settings\nApply VTR Settings"},
        {ID_NEW_OUTPUT_FILE, "Create a new output file\nNew Output File"},

        {ID_RECORD, "Start Recording\nRecord"},
        {ID_CAPTURE_FRAME, "Capture frame\nCapture frame"},
        {32841, "Load Bitmap\nLoad Bitmap"}, // the viewer panel's Load Bitmap, on no menu
        {ID_STOP, "Stop Decoder\nStop"},
        {ID_PAUSE, "Pause Decoder\nPause"},
        {ID_PLAY_DECODER, "Play Decoder\nPlay Decoder"},
        {ID_GOTO_START_OF_CLIP, "Goto Start Of Clip\nGoto Start Of Clip"},
        {ID_JUMP_REVERSE, "Jump Reverse\nJump Reverse"},
        {ID_JUMP_FORWARD, "Jump Jump\nJump Forward"},
        {ID_GOTO_END_OF_CLIP, "Goto End Of Clip\nGoto End Of Clip"},
        {ID_STEP_REVERSE, "Step Reverse\nStep Reverse"},
        {ID_STEP_FORWARD, "Step Forward\nStep Forward"},

        {ID_SEEK_MARK_IN, "Cue the deck to Mark In\nSeek to Mark In"},
        {ID_SEEK_MARK_OUT, "Cue the deck to Mark Out\nSeek To Mark Out"},
        {ID_EJECT_TAPE, "Eject the tape\nEject Tape"},
        {ID_REWIND, "Rewind the tape\nRewind"},
        {ID_SHUTTLE_REVERSE, "Shuttle backwards\nShuttle Reverse"},
        {ID_STOP_VTR, "Stop the deck\nStop VTR"},
        {ID_PAUSE_VTR, "Pause the deck\nPause VTR"},
        {ID_PLAY_VTR, "Play the deck\nPlay VTR"},
        {ID_SHUTTLE_FORWARD, "Shuttle forwards\nShuttle Forward"},
        {ID_FAST_FORWARD, "Fast-forward the tape\nFast Forward"},
        {ID_VTR_STEP_REVERSE, "Step the deck back one frame\nStep Reverse"},
        {ID_VTR_STEP_FORWARD, "Step the deck ahead one frame\nStep Forward"},
        {ID_LOOP_VTR, "Play the deck between Mark In and Mark Out\nLoop VTR"},
    };
    return table;
}

} // namespace

// Accepts any number. The panel ids, such as IDD_PANEL_ECL (127), have no entry and give nullopt,
// while 128 gives the Append Clip text whether asked for as IDR_MAINFRAME or as ID_APPEND_CLIP.
std::optional<std::string> LoadString(Id id)
{
    const auto& table = Table();
    // Uses find() because operator[] would insert an entry for an unknown id, and so does not
    // compile on a const map.
    const auto it = table.find(id);
    if (it == table.end())
        return std::nullopt;
    // The caller gets its own copy and may change or split it without touching the table.
    return std::string(it->second);
}

} // namespace res
