/*
 * Routes boxes, beeps and file dialogs to two process-wide handlers guarded by one mutex. Each
 * request copies its handler under the lock and calls the copy after releasing it, so a handler
 * may itself replace handlers, and one replaced in mid-call stays alive until it returns.
 */
#include "platform/win/MessageBox.h"

#include "platform/win/DebugOutput.h"

#include <mutex>

namespace win {

namespace {
std::mutex g_hookMutex;
BoxHandler g_box;
FileDialogHandler g_dialog;
} // namespace

BoxHandler SetBoxHandler(BoxHandler handler) {
    std::lock_guard lock(g_hookMutex);
    // After the swap the parameter holds the former handler, which lets a caller put it back
    // later.
    std::swap(g_box, handler);
    return handler;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    std::lock_guard lock(g_hookMutex);
    std::swap(g_dialog, handler);
    return handler;
}

// Icon bits are masked off before the choice. For example, 0x124 (yes/no, question icon, second
// button) masks to 0x4 with second true and gives IDNO. Types without a case give IDOK, whatever
// the default-button bit says.
int DefaultBoxAnswer(UINT type) {
    const bool second = (type & MB_DEFBUTTON2) != 0;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL: return second ? IDNO : IDYES;
    case MB_RETRYCANCEL: return second ? IDCANCEL : IDRETRY;
    default: return IDOK;
    }
}

int MessageBox(const std::string& text, const std::string& caption, UINT type, HWND owner) {
    BoxHandler handler;
    {
        std::lock_guard lock(g_hookMutex);
        handler = g_box;
    }
    // The hook runs without the lock: it may wait for another thread to answer.
    if (handler) return handler(BoxRequest{BoxRequest::Kind::Box, text, caption, type, owner});
    OutputDebugString("[" + caption + "] " + text);
    return DefaultBoxAnswer(type);
}

void MessageBeep(UINT type) {
    BoxHandler handler;
    {
        std::lock_guard lock(g_hookMutex);
        handler = g_box;
    }
    if (handler) handler(BoxRequest{BoxRequest::Kind::Beep, {}, {}, type});
}

std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) {
    FileDialogHandler handler;
    {
        std::lock_guard lock(g_hookMutex);
        handler = g_dialog;
    }
    if (handler) return handler(request);
    return std::nullopt;
}

} // namespace win
