// The grid-control library's entry points: the window class registered under its profile name,
// and the grid windows made from it.

#include "platform/grid/DataTblDefs.h"
#include "platform/grid/GridView.h"
#include "platform/win/Profile.h"

#include <mutex>
#include <set>
#include <unordered_map>

namespace grid {

namespace {

constexpr std::int16_t kLibraryHandle = 0x4454;
constexpr std::uint32_t kStyleVisible = 0x10000000;

// Grid windows live on the user-interface thread; the lock only keeps the lists sound should a
// handle be looked up from elsewhere.
std::mutex g_mutex;
std::set<std::string>& Classes()
{
    static std::set<std::string> classes;
    return classes;
}
std::unordered_map<win::HWND, GridView*>& Grids()
{
    static std::unordered_map<win::HWND, GridView*> grids;
    return grids;
}

GridView* Find(win::HWND grid)
{
    std::lock_guard lock(g_mutex);
    auto it = Grids().find(grid);
    return it == Grids().end() ? nullptr : it->second;
}

} // namespace

void ForgetGridWindow(win::HWND grid)
{
    std::lock_guard lock(g_mutex);
    Grids().erase(grid);
}

std::int16_t DataTblLoadLib()
{
    std::string name = win::GetWindowsProfileString("DataTbl", "ClassName32", "DataTbl32");
    if (name.empty()) name = "DataTbl32";
    std::lock_guard lock(g_mutex);
    Classes().insert(name);
    return kLibraryHandle;
}

win::HWND CreateGridWindow(const std::string& className, std::uint32_t style, int x, int y,
                           int width, int height, QWidget* parent, win::HWND notify, int id)
{
    {
        std::lock_guard lock(g_mutex);
        if (!Classes().count(className)) return 0;
    }
    auto* view = new GridView(parent, style, notify, id);
    view->setGeometry(x, y, width, height);
    if (style & kStyleVisible) view->show();
    const win::HWND hwnd = view->Handle();
    {
        std::lock_guard lock(g_mutex);
        Grids()[hwnd] = view;
    }
    return hwnd;
}

bool DestroyGridWindow(win::HWND grid)
{
    GridView* view = Find(grid);
    if (!view) return false;
    delete view; // its destructor takes it off the list
    return true;
}

QWidget* GridWidget(win::HWND grid)
{
    return Find(grid);
}

win::LRESULT SendGridMessage(win::HWND grid, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam)
{
    if (!Find(grid)) return kNoWindow;
    return win::SendMessage(grid, message, wParam, lParam);
}

} // namespace grid
