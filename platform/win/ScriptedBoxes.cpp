/*
 * Answers boxes and file dialogs from two queues and records each request, all under one mutex
 * because requests may come from several threads. The handlers capture this object, so it must
 * outlive any call still running in them.
 */
#include "platform/win/ScriptedBoxes.h"

namespace win {

ScriptedBoxes::ScriptedBoxes() {
    m_prevBox = SetBoxHandler([this](const BoxRequest& r) {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back(r);
        // A beep is recorded but uses up no queued answer.
        if (r.kind == BoxRequest::Kind::Beep) return 0;
        if (m_answers.empty()) return DefaultBoxAnswer(r.type);
        int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
    m_prevDialog = SetFileDialogHandler([this](const FileDialogRequest& r) {
        std::lock_guard lock(m_mutex);
        m_dialogs.push_back(r);
        // An empty queue cancels the dialog, as does a queued empty optional, which is consumed.
        if (m_files.empty()) return std::optional<std::string>();
        auto file = m_files.front();
        m_files.pop_front();
        return file;
    });
}

ScriptedBoxes::~ScriptedBoxes() {
    // Puts back whatever was installed before, so nested instances must be destroyed in reverse
    // order of creation.
    SetBoxHandler(std::move(m_prevBox));
    SetFileDialogHandler(std::move(m_prevDialog));
}

void ScriptedBoxes::QueueAnswer(int answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

void ScriptedBoxes::QueueFile(std::optional<std::string> path) {
    std::lock_guard lock(m_mutex);
    m_files.push_back(std::move(path));
}

std::vector<BoxRequest> ScriptedBoxes::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<FileDialogRequest> ScriptedBoxes::Dialogs() const {
    std::lock_guard lock(m_mutex);
    return m_dialogs;
}

void ScriptedBoxes::Clear() {
    std::lock_guard lock(m_mutex);
    m_boxes.clear();
    m_dialogs.clear();
    m_answers.clear();
    m_files.clear();
}

} // namespace win
