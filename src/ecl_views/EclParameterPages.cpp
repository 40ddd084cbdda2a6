#include "src/ecl_views/EclParameterPages.h"

#include "src/ecl_views/PageEcl.h"

std::vector<CPageEcl*> CreateParameterPages()
{
    // The parameter pages join here as they are built; until then the sheet has its table only.
    return {};
}
