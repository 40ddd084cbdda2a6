#pragma once
// Message boxes, file dialogs and the beep, through one replaceable hook.
//
// The application installs a handler that shows Qt dialogs on the GUI thread (a request from
// another thread is marshalled there and its caller waits). Tests install a ScriptedBoxes answerer
// that records what was asked. With no handler, a box is written to the debug output and answered
// with its default button, a file dialog is cancelled.

#include "platform/win/WinTypes.h"

#include <functional>
#include <optional>
#include <string>

namespace win {

// Button sets and icons (low bits as in Windows).
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_TYPEMASK = 0xF;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct BoxRequest {
    enum class Kind { Box, Beep };
    Kind kind = Kind::Box;
    std::string text;
    std::string caption;
    UINT type = MB_OK; // for a beep: the beep type
    HWND owner = 0;    // the window the box belongs to; 0 when none is named
};

struct FileDialogRequest {
    bool open = true;            // open (true) or save-as (false)
    std::string title;
    std::string initialPath;     // folder and/or file name to start from
    std::string defaultExtension; // without the dot
    std::string filter;          // "Name (*.ext)|*.ext|..." as the caller gives it
    bool overwritePrompt = true;
};

using BoxHandler = std::function<int(const BoxRequest&)>;
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;

// Install handlers; an empty function restores the default. Return the previous handler.
BoxHandler SetBoxHandler(BoxHandler handler);
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// Shows a box (over `owner`'s top-level window when given) and returns the button pressed
// (IDOK, IDYES, ...).
int MessageBox(const std::string& text, const std::string& caption, UINT type = MB_OK,
               HWND owner = 0);
void MessageBeep(UINT type = 0);
// The chosen path, or nothing when cancelled.
std::optional<std::string> ShowFileDialog(const FileDialogRequest& request);

// The default button of a box type: the answer given when nobody is asked.
int DefaultBoxAnswer(UINT type);

} // namespace win
