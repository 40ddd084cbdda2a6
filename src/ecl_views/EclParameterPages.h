#pragma once
// The property sheet's parameter pages, made in tab order after the table page: Audio, Colour,
// Comments, Events, Filters, Source, Stream, System Layer, Transport, Video. The caller owns them.

#include <vector>

class CPageEcl;

std::vector<CPageEcl*> CreateParameterPages();
