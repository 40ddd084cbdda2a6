#pragma once
// The property sheet's parameter pages, in tab order after the table page: Audio, Colour,
// Comments, Events, Filters, Source, Stream, System Layer, Transport, Video.

#include <vector>

class CPageEcl;

struct ParameterPageMaker {
    const char* title; // the page's tab caption
    CPageEcl* (*make)();
};

const std::vector<ParameterPageMaker>& ParameterPageMakers();
// Every parameter page, made now; the caller owns them.
std::vector<CPageEcl*> CreateParameterPages();
