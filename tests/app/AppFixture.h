/*
 * Starts a CKivApp on fake panels and keeps what a test needs to inspect it. Fake registers a
 * factory that logs, fills a slot and hands over the panel; Start then builds the application,
 * which runs those factories. Registration therefore comes before Start, and viewer, tapedeck and
 * ecl return null until their panel is made.
 */
#pragma once
// A started application with fake panels, its profile in a folder of its own.

#include "FakePanel.h"

#include "platform/win/ScriptedBoxes.h"
#include "src/app/KivApp.h"
#include "src/app/PanelRegistry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("KIVOSTREAM_CONFIG_DIR", config.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // Destroyed while log still exists, since the panels hold a reference to it.
        app.reset();
        // The registered factories capture this fixture and one of its slots, so none may stay for
        // the next test.
        for (PanelKind kind : kAllPanels)
            RegisterPanel(kind, {});
        qunsetenv("KIVOSTREAM_CONFIG_DIR");
    }

    // Registers a fake panel of that kind and height; its object once the frame has made it.
    FakePanel*& Fake(PanelKind kind, const std::string& name, int height)
    {
        FakePanel*& slot = fakes[static_cast<int>(kind)];
        RegisterPanel(kind, [this, name, height, &slot](QWidget* parent) {
            log.push_back("create " + name);
            slot = new FakePanel(name, height, log);
            slot->setParent(parent);
            return slot;
        });
        return slot;
    }
    void RegisterAllThree()
    {
        Fake(PanelKind::Viewer, "viewer", 200);
        Fake(PanelKind::Tapedeck, "tapedeck", 130);
        Fake(PanelKind::Ecl, "ecl", 280);
    }
    bool Start(QStringList arguments = {QStringLiteral("kivostream")})
    {
        app = std::make_unique<CKivApp>(arguments);
        return app->InitInstance();
    }
    CMainFrame* Frame() const { return app->MainFrame(); }
    // These indexes rely on PanelKind numbering the three kinds 0, 1 and 2.
    FakePanel* viewer() const { return fakes[0]; }
    FakePanel* tapedeck() const { return fakes[1]; }
    FakePanel* ecl() const { return fakes[2]; }

    QTemporaryDir config;
    win::ScriptedBoxes boxes;
    std::vector<std::string> log;
    FakePanel* fakes[3] = {};
    std::unique_ptr<CKivApp> app;
};
