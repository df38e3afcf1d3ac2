#include "ui/views/AboutArtwork.h"

namespace harlune::AboutArtwork
{

namespace
{
    std::unique_ptr<juce::Drawable> parse (const char* svg)
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (svg));
        return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    }
}

const char* iconSvg()
{
    // A rounded tile; three note bars of a harmony stacked on the left, the main voice's pitch
    // curve sweeping across them with its note bar in the accent colour.
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#3d3b46"/>
      <stop offset="1" stop-color="#1f1e24"/>
    </linearGradient>
    <linearGradient id="voice" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#f2a33a"/>
      <stop offset="1" stop-color="#e8553d"/>
    </linearGradient>
  </defs>
  <rect x="0" y="0" width="1024" height="1024" rx="220" ry="220" fill="url(#tile)"/>
  <rect x="170" y="300" width="300" height="70" rx="35" ry="35" fill="#5b8fd6" opacity="0.85"/>
  <rect x="330" y="470" width="360" height="70" rx="35" ry="35" fill="#4fb7a6" opacity="0.85"/>
  <rect x="520" y="640" width="330" height="70" rx="35" ry="35" fill="url(#voice)"/>
  <path d="M 130 760 C 250 760 260 330 400 335 C 520 340 470 505 600 505 C 730 505 700 672 900 675"
        fill="none" stroke="#f4f1ea" stroke-width="30" stroke-linecap="round"/>
</svg>)svg";
}

const char* wordmarkSvg()
{
    // The name in a heavy sans serif with the icon's accent bar beneath; the first, invisible
    // rectangle holds the picture's full extent.
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="2650" height="600" viewBox="0 0 2650 600">
  <defs>
    <linearGradient id="accent" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#f2a33a"/>
      <stop offset="1" stop-color="#e8553d"/>
    </linearGradient>
  </defs>
  <rect x="0" y="0" width="2650" height="600" fill="#000000" fill-opacity="0"/>
  <text x="40" y="430" font-family="Helvetica" font-weight="bold" font-size="430" fill="#f4f1ea">Harlune</text>
  <rect x="50" y="500" width="1300" height="44" rx="22" ry="22" fill="url(#accent)"/>
</svg>)svg";
}

std::unique_ptr<juce::Drawable> createIcon()
{
    return parse (iconSvg());
}

std::unique_ptr<juce::Drawable> createWordmark()
{
    return parse (wordmarkSvg());
}

} // namespace harlune::AboutArtwork
