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

std::vector<CPageEcl*> CreateParameterPages()
{
    return {new CPageAudio,  new CPageColor,         new CPageComments,     new CPageEvents,    new CPageFilters,
            new CPageSource, new CPageStreamProfile, new CPageSystemLayer, new CPageTransport, new CPageVideo};
}
