#pragma once

#include <cfloat>

namespace harlune
{

class Arrangement;
struct TrackAnalysis;

/** The fundamental spacings, in bins, that spectral engines are laid out for (their band count
    and band transform sizes, SpectralEngine::setHarmonicFftSizes): the lowest and the highest
    value of the spacing curves of the sources they render. Without a value the range is empty,
    FLT_MAX to FLT_MIN. */
struct HarmonicRange
{
    float low = FLT_MAX;
    float high = FLT_MIN;

    bool operator== (const HarmonicRange&) const = default;

    /** Spacings 10 to 60 bins of the standard engines' frame (about 108 to 646 Hz at 44.1 kHz):
        the layout of engines made before any source is known. */
    static constexpr HarmonicRange untilSourcesAreKnown() { return { 10.0f, 60.0f }; }
};

/** The range of one source's spacing curve: the edit preview's, which renders that source. */
HarmonicRange harmonicRangeOf (const TrackAnalysis& source);

/** The range over every source of the document: the render step's, whose engines render any of
    them. For a document of one source it is that source's, so that preview and playback render
    alike. */
HarmonicRange harmonicRangeOf (const Arrangement& document);

} // namespace harlune
