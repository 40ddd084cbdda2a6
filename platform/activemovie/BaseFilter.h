#pragma once
// A filter of the graph, known by its name; the video renderer also gives its video window.

#include "platform/activemovie/AmTypes.h"

#include <memory>
#include <string>

namespace am {

namespace detail { class Pipeline; }
class VideoWindow;

class BaseFilter {
public:
    BaseFilter(std::shared_ptr<detail::Pipeline> pipeline, std::string name);
    const std::string& Name() const { return m_name; }
    // E_NOINTERFACE for any filter but the video renderer; VFW_E_NOT_FOUND once it is removed.
    HRESULT QueryVideoWindow(std::shared_ptr<VideoWindow>* out);

private:
    friend class GraphBuilder;
    std::shared_ptr<detail::Pipeline> m_pipeline;
    std::string m_name;
};

} // namespace am
