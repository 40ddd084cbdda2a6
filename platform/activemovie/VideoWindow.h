#pragma once
// The video renderer's window: a child of its owner (a widget's native window id, WId), placed
// in the owner's coordinates. It shows only when made visible with a size; without an owner
// that is a widget of this process, or without a QApplication, nothing is painted and the
// pictures are still rendered for grabs. Automatic showing is not offered: the caller shows it.

#include "platform/activemovie/AmTypes.h"

#include <cstdint>
#include <memory>

namespace am {

namespace detail { class Pipeline; }

class VideoWindow {
public:
    explicit VideoWindow(std::shared_ptr<detail::Pipeline> pipeline);
    HRESULT SetOwner(HWND owner);
    HRESULT GetOwner(HWND* owner);
    // Only WS_CHILD (the picture always sits in its owner).
    HRESULT SetWindowStyle(std::int32_t style);
    HRESULT SetBackgroundPalette(std::int32_t on); // kept; true-colour painting needs no palette
    HRESULT SetAutoShow(std::int32_t on);          // E_NOTIMPL for on
    HRESULT SetWindowPosition(int left, int top, int width, int height);
    HRESULT GetWindowPosition(int* left, int* top, int* width, int* height);
    HRESULT SetWidth(int width);
    HRESULT SetHeight(int height);
    HRESULT SetVisible(std::int32_t visible);
    HRESULT GetVisible(std::int32_t* visible);

private:
    std::shared_ptr<detail::Pipeline> m_pipeline;
};

} // namespace am
