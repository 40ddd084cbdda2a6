#pragma once
// A panel for the frame's tests: it records what the frame does to it and handles the commands
// a test gives it.

#include "src/app/MainFrame.h"
#include "src/controls/Panel.h"

#include <QCloseEvent>

#include <optional>
#include <string>
#include <vector>

class FakePanel : public CPanel {
public:
    FakePanel(std::string name, int height, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log)
    {
        SetPanelSize(730, height);
    }

    void OnInitialUpdate() override { m_log.push_back("initial " + m_name); }
    void InitPanel() override
    {
        m_log.push_back("init " + m_name + (window()->isVisible() ? " shown" : ""));
    }
    void UpdateFromTimer() override { ++ticks; }
    bool CanClose() override { return canClose; }

    // Runs a command by recording it.
    void Handle(res::Id id)
    {
        OnCommand(id, [this, id] { ran.push_back(id); });
    }
    // Answers a query.
    void Answer(res::Id id, bool enabled, std::optional<bool> checked = std::nullopt)
    {
        OnUpdate(id, [enabled, checked](CCmdUI& ui) {
            ui.Enable(enabled);
            if (checked)
                ui.SetCheck(*checked);
        });
    }

    int ticks = 0;
    bool canClose = true;
    std::vector<res::Id> ran;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        const auto* frame = qobject_cast<CMainFrame*>(window());
        m_log.push_back("close " + m_name +
                        (frame && frame->IsTimerRunning() ? " while timer runs" : ""));
        CPanel::closeEvent(event);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};
