// The program's start-up, from the start of main to the main window shown with its panels, and
// opening a 10,000-clip list from the E&CL menu until the panel has repainted. The process's own
// loading (before main) is not counted.

#include "src/app/KivApp.h"
#include "src/app/MainFrame.h"
#include "src/app/PanelRegistry.h"
#include "src/ecl/ECLTable.h"
#include "src/ecl/EclFileIo.h"
#include "src/ecl/EclFormat.h"
#include "src/ecl_views/PanelECL.h"
#include "src/params/RecordText.h"
#include "src/player/PanelViewer.h"

#include "platform/grid/DataTblDefs.h"
#include "tests/support/SoftwareBoard.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"

#include <QApplication>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

constexpr int kClips = 10000;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // Set up before the clock starts: a private profile and working folder.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto root = std::filesystem::temp_directory_path() / ("kiv_eclpanel_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ::setenv("KIVOSTREAM_CONFIG_DIR", root.c_str(), 1);
    UseSoftwareBoard();
    std::filesystem::current_path(root);

    // What main does, timed to the main window shown.
    const auto started = Clock::now();
    grid::DataTblLoadLib();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivostream Pro"));
    RegisterPanel(PanelKind::Viewer, [](QWidget* parent) { return new CPanelViewer(parent); });
    RegisterPanel(PanelKind::Ecl, [](QWidget* parent) { return new CPanelECL(parent); });
    win::ScriptedBoxes boxes;
    int result = 1;
    {
        CKivApp app(QApplication::arguments());
        if (!app.InitInstance())
            return 1;
        CMainFrame* frame = app.MainFrame();
        // Shown: the window is exposed and its first paint has run.
        while (!frame->windowHandle() || !frame->windowHandle()->isExposed()) {
            if (Since(started) > 30)
                return 1;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
        std::printf("startup_to_main_window: %.4f s\n", Since(started));

        std::vector<ECLRECORD> records(kClips);
        for (int i = 0; i < kClips; ++i) {
            CECLTable::FillDefaultRecord(&records[static_cast<std::size_t>(i)]);
            SetRecordText(records[static_cast<std::size_t>(i)].szClipName,
                          i % 5 == 4 ? "APPEND" : "Clip" + std::to_string(i));
        }
        const std::string path = (root / "big.ecl").string();
        ecl::WriteFileReplacing(path, ecl::WriteEclBuffer(records));

        auto* ecl = qobject_cast<CPanelECL*>(frame->Panel(PanelKind::Ecl));
        if (!ecl || !ecl->GetTable())
            return 1;
        boxes.QueueFile(path);
        frame->UpdateCommandUI();
        const auto opening = Clock::now();
        const bool ran = frame->SendCommand(res::ID_ECL_OPEN);
        ecl->repaint();
        QCoreApplication::processEvents();
        const double openSeconds = Since(opening);
        if (!ran || ecl->GetTable()->GetRowCountSafe() != kClips) {
            std::fprintf(stderr, "the list did not open (%d rows)\n", ecl->GetTable()->GetRowCountSafe());
            return 1;
        }
        std::printf("open_10000_clip_list_from_menu: %.4f s\n", openSeconds);
        // Leave without the save offer.
        ecl->GetTable()->SetModified(false);
        frame->close();
        QCoreApplication::processEvents();
        result = app.ExitInstance();
    }
    std::filesystem::remove_all(root);
    return result;
}
