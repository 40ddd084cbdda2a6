/*
 * Gives menus, toolbars, dialogs and the string table one set of 32-bit numbers to name the same
 * command or resource. The string table is keyed by these values alone, with no separation between
 * resources and commands, so two names with one number share one text. Zero must stay unused: the
 * player toolbar's list takes it for a separator.
 */
#pragma once
// Resource and command ids shared by the frame, the panels and their toolbars.

#include <cstdint>

namespace res {

using Id = std::uint32_t;

// Resources.
constexpr Id IDD_ABOUTBOX = 100;
constexpr Id IDR_MAINFRAME = 128; // main menu, frame toolbar, accelerators, icon, document string
constexpr Id IDD_PANEL_VIEWER = 114;
constexpr Id IDD_PANEL_TAPEDECK = 115;
constexpr Id IDD_PANEL_ECL = 127;
// The text under this id is the caption of the message boxes that the player setup dialog and the
// preview window show.
constexpr Id IDS_CAPTION = 32873;

// ECL menu.
constexpr Id ID_ECL_NEW = 57600;
constexpr Id ID_ECL_OPEN = 57601;
constexpr Id ID_ECL_SAVE = 32866;
constexpr Id ID_ECL_SAVE_AS = 32861;
constexpr Id ID_ECL_NEW_DEFAULT = 32876;
constexpr Id ID_ECL_OPEN_DEFAULT = 32875;
constexpr Id ID_ECL_SAVE_DEFAULT = 32877;
constexpr Id ID_ECL_SAVE_DEFAULT_AS = 32878;
constexpr Id ID_APP_EXIT = 57665;

// Edit menu.
constexpr Id ID_EDIT_UNDO = 131;
constexpr Id ID_EDIT_REDO = 32856;
constexpr Id ID_EDIT_CUT = 57635;
constexpr Id ID_EDIT_COPY = 57634;
constexpr Id ID_EDIT_PASTE = 148;

// View menu and the panel arrangement.
constexpr Id ID_VIEW_TOOLBAR = 59392;
constexpr Id ID_VIEW_STATUS_BAR = 59393;
constexpr Id ID_COLUMN_CONFIGURATION = 32862;
constexpr Id ID_VIEW_ALL = 32863;

// Encoder menu and accelerator.
constexpr Id ID_ENCODER_NEW_OUTPUT_STREAM = 32803;
constexpr Id ID_ENCODER_SETUP = 32804;
constexpr Id ID_ENCODER_PREVIEW = 32805;
constexpr Id ID_ENCODER_FILE_OUTPUT = 32806;

// Player menu.
constexpr Id ID_PLAYER_OPEN = 32797;
constexpr Id ID_PLAYER_CLOSE = 32798;
constexpr Id ID_PLAYER_SETUP = 32799;
// Also stored as the data of the frame's menu action, which is how the preview window finds the
// item to rename it between Detach Viewer and Attach Viewer.
constexpr Id ID_PLAYER_DETACH = 32801;

// TapeDeck menu.
constexpr Id ID_VTR_SETUP = 32789;
constexpr Id ID_VLAN_SETUP = 32879;

// Help.
constexpr Id ID_APP_ABOUT = 57664;
constexpr Id ID_HELP_FINDER = 57667;
constexpr Id ID_CONTEXT_HELP = 57669;
constexpr Id ID_HELP = 57670;
constexpr Id ID_DEFAULT_HELP = 57671;

// ECL panel toolbar.
constexpr Id ID_APPLY_PAGE_TO_ENCODER = 32865;
constexpr Id ID_APPLY_DEFAULT_SETTINGS = 32874;
constexpr Id ID_GOTO_FIRST_ROW = 32825;
constexpr Id ID_GOTO_PREVIOUS_ROW = 32826;
constexpr Id ID_GOTO_NEXT_ROW = 32827;
constexpr Id ID_GOTO_LAST_ROW = 32829;
// Equal to IDR_MAINFRAME, so the string table has one entry for both; adding a second under this
// name would repeat the key, and the map keeps only one of them.
constexpr Id ID_APPEND_CLIP = 128;
constexpr Id ID_INSERT_APPEND = 129;
constexpr Id ID_DELETE_ROW = 130;
constexpr Id ID_APPLY_VTR_SETTINGS = 134;
constexpr Id ID_NEW_OUTPUT_FILE = 32869;

// Viewer panel toolbar.
constexpr Id ID_RECORD = 32839;
// The next number, 32841, is taken: the viewer panel defines it as its own ID_LOAD_BITMAP, and the
// string table has a text for it.
constexpr Id ID_CAPTURE_FRAME = 32840;
constexpr Id ID_STOP = 32832;
constexpr Id ID_PAUSE = 32833;
constexpr Id ID_PLAY_DECODER = 32834;
constexpr Id ID_GOTO_START_OF_CLIP = 32859;
constexpr Id ID_JUMP_REVERSE = 32831;
constexpr Id ID_JUMP_FORWARD = 32835;
constexpr Id ID_GOTO_END_OF_CLIP = 32836;
constexpr Id ID_STEP_REVERSE = 32857;
constexpr Id ID_STEP_FORWARD = 32858;

// Tape-deck panel toolbar.
constexpr Id ID_SEEK_MARK_IN = 32852;
constexpr Id ID_SEEK_MARK_OUT = 32853;
constexpr Id ID_EJECT_TAPE = 32851;
constexpr Id ID_REWIND = 32842;
constexpr Id ID_SHUTTLE_REVERSE = 32843;
constexpr Id ID_STOP_VTR = 32844;
constexpr Id ID_PAUSE_VTR = 32845;
constexpr Id ID_PLAY_VTR = 32846;
constexpr Id ID_SHUTTLE_FORWARD = 32847;
constexpr Id ID_FAST_FORWARD = 32848;
constexpr Id ID_VTR_STEP_REVERSE = 32850;
constexpr Id ID_VTR_STEP_FORWARD = 32849;
constexpr Id ID_LOOP_VTR = 32854;

} // namespace res
