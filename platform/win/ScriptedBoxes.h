#pragma once
// A scripted answerer for message boxes and file dialogs, for tests: installs itself on
// construction, records every request, answers from its scripts (default button / cancel when a
// script runs out) and restores the previous handlers when destroyed.

#include "platform/win/MessageBox.h"

#include <deque>
#include <mutex>
#include <vector>

namespace win {

class ScriptedBoxes {
public:
    ScriptedBoxes();
    ~ScriptedBoxes();
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

    void QueueAnswer(int answer);
    void QueueFile(std::optional<std::string> path);

    std::vector<BoxRequest> Boxes() const;         // boxes and beeps, in order
    std::vector<FileDialogRequest> Dialogs() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::deque<std::optional<std::string>> m_files;
    std::vector<BoxRequest> m_boxes;
    std::vector<FileDialogRequest> m_dialogs;
    BoxHandler m_prevBox;
    FileDialogHandler m_prevDialog;
};

} // namespace win
