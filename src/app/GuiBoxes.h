#pragma once
// Message boxes, file dialogs and the beep as Qt shows them. Qt shows dialogs only on the GUI
// thread: a request from another thread is carried there and its caller waits for the answer.

#include "platform/win/MessageBox.h"

#include <QString>

namespace gui {

int ShowBox(const win::BoxRequest& request);
std::optional<std::string> ShowFileDialog(const win::FileDialogRequest& request);
// "Name (*.a;*.b)|*.a;*.b|..." as callers give it, in Qt's form "Name (*.a *.b);;...".
QString QtFilter(const std::string& filter);

// Installs both handlers unless a handler is installed already (a test's scripted answerer);
// true when they were installed.
bool InstallBoxHandlers();
void RemoveBoxHandlers();

} // namespace gui
