// Kivostream Pro: the MPEG encoding station.

#include "src/app/KivApp.h"
#include "src/app/PanelRegistry.h"
#include "src/ecl_views/PanelECL.h"
#include "src/player/PanelViewer.h"
#include "src/tapedeck/PanelTapedeck.h"

#include "platform/grid/DataTblDefs.h"
#include "platform/win/Window.h"

#include <QApplication>

// The encoder board plugin resolves this entry from the executable when it is loaded, so it must
// be linked in and exported even though nothing here calls it.
[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

int main(int argc, char* argv[])
{
    // The grid-control library registers its window class before anything else starts.
    [[maybe_unused]] static const std::int16_t gridLibrary = grid::DataTblLoadLib();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivostream Pro"));
    RegisterPanel(PanelKind::Viewer, [](QWidget* parent) { return new CPanelViewer(parent); });
    RegisterPanel(PanelKind::Ecl, [](QWidget* parent) { return new CPanelECL(parent); });
    RegisterPanel(PanelKind::Tapedeck,
                  [](QWidget* parent) { return new CPanelTapedeck(parent); });
    CKivApp app(QApplication::arguments());
    if (!app.InitInstance())
        return 1;
    const int code = QApplication::exec();
    const int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
