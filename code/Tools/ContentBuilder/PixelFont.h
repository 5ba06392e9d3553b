#pragma once

#include <vector>
#include "Tools/Swf/SwfTextWriter.h"

namespace game::content
{

/*! The movies' font: a 5 by 7 dot matrix of capitals, digits and punctuation, each dot a square
 * box of the glyph. Small letters take the capitals' shapes. Units are those of a DefineFont3
 * (20 per twip of a 1024-twip em).
 */
class PixelFont
{
public:
	static std::vector<korvane::swf::FontGlyph> glyphs();
};

}
