/*
 * Keeps the video window's properties in the pipeline and none here. Setters go through Change,
 * which reads the current properties, alters one or more and writes the whole set back; getters
 * read a copy. Without a video renderer they answer VFW_E_NOT_FOUND.
 */
#include "platform/activemovie/VideoWindow.h"

#include "platform/activemovie/Pipeline.h"

namespace am {

VideoWindow::VideoWindow(std::shared_ptr<detail::Pipeline> pipeline) : m_pipeline(std::move(pipeline)) {}

namespace {
// Changes the window's properties and has the widget follow them.
template <class F>
HRESULT Change(const std::shared_ptr<detail::Pipeline>& p, F&& change)
{
    // Reading and writing back are separate calls, so two setters running at once could lose one
    // change. A failed change writes nothing back.
    if (!p->HasVideo()) return VFW_E_NOT_FOUND;
    detail::RendererWindow w = p->GetVideoWindow();
    const HRESULT hr = change(w);
    if (Succeeded(hr)) p->SetVideoWindow(w);
    return hr;
}
} // namespace

HRESULT VideoWindow::SetOwner(HWND owner)
{
    return Change(m_pipeline, [&](auto& w) { w.owner = owner; return S_OK; });
}

HRESULT VideoWindow::GetOwner(HWND* owner)
{
    if (!owner) return E_POINTER;
    if (!m_pipeline->HasVideo()) return VFW_E_NOT_FOUND;
    *owner = m_pipeline->GetVideoWindow().owner;
    return S_OK;
}

HRESULT VideoWindow::SetWindowStyle(std::int32_t style)
{
    // Tested before the renderer is looked up, so a bad style gives E_INVALIDARG even without
    // video.
    if (!(style & WS_CHILD)) return E_INVALIDARG;
    return Change(m_pipeline, [&](auto& w) { w.style = style; return S_OK; });
}

HRESULT VideoWindow::SetBackgroundPalette(std::int32_t on)
{
    return Change(m_pipeline, [&](auto& w) { w.backgroundPalette = on != 0; return S_OK; });
}

HRESULT VideoWindow::SetAutoShow(std::int32_t on)
{
    // Switching it off succeeds without storing anything, as that is already how the window
    // behaves.
    if (!m_pipeline->HasVideo()) return VFW_E_NOT_FOUND;
    return on ? E_NOTIMPL : S_OK;
}

HRESULT VideoWindow::SetWindowPosition(int left, int top, int width, int height)
{
    // Zero is accepted: the renderer then keeps the widget hidden.
    if (width < 0 || height < 0) return E_INVALIDARG;
    return Change(m_pipeline, [&](auto& w) {
        w.left = left;
        w.top = top;
        w.width = width;
        w.height = height;
        return S_OK;
    });
}

HRESULT VideoWindow::GetWindowPosition(int* left, int* top, int* width, int* height)
{
    // All four pointers are needed; nothing is written unless every one is given.
    if (!left || !top || !width || !height) return E_POINTER;
    if (!m_pipeline->HasVideo()) return VFW_E_NOT_FOUND;
    // One copy supplies all four values, so they belong together.
    const auto w = m_pipeline->GetVideoWindow();
    *left = w.left;
    *top = w.top;
    *width = w.width;
    *height = w.height;
    return S_OK;
}

HRESULT VideoWindow::SetWidth(int width)
{
    if (width < 0) return E_INVALIDARG;
    return Change(m_pipeline, [&](auto& w) { w.width = width; return S_OK; });
}

HRESULT VideoWindow::SetHeight(int height)
{
    if (height < 0) return E_INVALIDARG;
    return Change(m_pipeline, [&](auto& w) { w.height = height; return S_OK; });
}

HRESULT VideoWindow::SetVisible(std::int32_t visible)
{
    return Change(m_pipeline, [&](auto& w) { w.visible = visible != 0; return S_OK; });
}

// Answers -1 for true, as OLE automation does. It is the visibility asked for, which stays set
// even while a zero size or a missing owner keeps the picture hidden.
HRESULT VideoWindow::GetVisible(std::int32_t* visible)
{
    if (!visible) return E_POINTER;
    if (!m_pipeline->HasVideo()) return VFW_E_NOT_FOUND;
    *visible = m_pipeline->GetVideoWindow().visible ? -1 : 0;
    return S_OK;
}

} // namespace am
