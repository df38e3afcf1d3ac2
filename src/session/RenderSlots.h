#pragma once

#include <vector>

namespace harlune
{

/** The time one track's rendering needs its engines: from its clip's start to the end of its tail
    and priming, plus the render step's lead (seconds). */
struct RenderSpan
{
    double start = 0.0;
    double end = 0.0;
};

/** How many engine sets the tracks need at once: the most spans open at any moment (a span that
    ends where another starts still counts as open there). */
int countRenderSlots (const std::vector<RenderSpan>& spans);

} // namespace harlune
