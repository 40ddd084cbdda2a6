#pragma once
// A main window with the Detach Viewer menu item and a panel that hosts a preview window,
// recording what the preview window hands it.

#include "src/player/Viewer.h"
#include "src/player/ViewerHost.h"
#include "src/res/Resource.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

#include <vector>

class FakeViewerPanel : public QWidget, public ViewerHost {
public:
    explicit FakeViewerPanel(QWidget* parent) : QWidget(parent) { setFixedSize(730, 200); }
    void SetVideoWindow(QWidget* window) override { videoWindows.push_back(window); }
    int RefreshVideo() override
    {
        ++refreshes;
        return 1;
    }

    std::vector<QWidget*> videoWindows;
    int refreshes = 0;
};

struct ViewerFixture {
    ViewerFixture()
    {
        detach = frame.menuBar()->addMenu(QStringLiteral("P&layer"))->addAction(QStringLiteral("&Detach Viewer"));
        detach->setData(res::ID_PLAYER_DETACH);
        panel = new FakeViewerPanel(&frame);
        frame.setCentralWidget(panel);
        viewer = new Viewer(panel, panel, 10, 10, 191, 146, 105);
        frame.show();
    }

    QMainWindow frame;
    QAction* detach = nullptr;
    FakeViewerPanel* panel = nullptr;
    Viewer* viewer = nullptr;
};
