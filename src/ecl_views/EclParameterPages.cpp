/*
 * Lists the parameter pages as pairs of caption and factory function, so that tabs can be
 * captioned before their pages are built.
 */
#include "src/ecl_views/EclParameterPages.h"

#include "src/ecl_views/PageAudio.h"
#include "src/ecl_views/PageColor.h"
#include "src/ecl_views/PageComments.h"
#include "src/ecl_views/PageEcl.h"
#include "src/ecl_views/PageEvents.h"
#include "src/ecl_views/PageFilters.h"
#include "src/ecl_views/PageSource.h"
#include "src/ecl_views/PageStreamProfile.h"
#include "src/ecl_views/PageSystemLayer.h"
#include "src/ecl_views/PageTransport.h"
#include "src/ecl_views/PageVideo.h"

namespace {

template <class Page>
ParameterPageMaker Maker()
{
    // A lambda without captures converts to the plain function pointer that ParameterPageMaker
    // holds; the page is built when make is called.
    return {Page::kTitle, []() -> CPageEcl* { return new Page; }};
}

} // namespace

const std::vector<ParameterPageMaker>& ParameterPageMakers()
{
    // Filled at the first call and then kept. CECLPropertySheet puts maker i at tab i + 1, tab 0
    // being the table.
    static const std::vector<ParameterPageMaker> makers = {
        Maker<CPageAudio>(),  Maker<CPageColor>(),         Maker<CPageComments>(),    Maker<CPageEvents>(),
        Maker<CPageFilters>(), Maker<CPageSource>(),       Maker<CPageStreamProfile>(), Maker<CPageSystemLayer>(),
        Maker<CPageTransport>(), Maker<CPageVideo>(),
    };
    return makers;
}

std::vector<CPageEcl*> CreateParameterPages()
{
    std::vector<CPageEcl*> pages;
    for (const ParameterPageMaker& maker : ParameterPageMakers())
        pages.push_back(maker.make());
    return pages;
}
