#pragma once

#include <cstdint>
#include <vector>
#include "Core/Memory/AlignedArray.h"
#include "Flash/FlashFillStyle.h"
#include "Flash/FlashLineStyle.h"
#include "Flash/Path.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

/*! Turns shape records into paths, shared by shapes, morph shapes and glyphs. With style arrays
 * the records' local style indices become indices into the shape's whole style list; without
 * them (glyphs) they stay as read.
 */
class ShapeBuilder
{
public:
	//! Appends the styles' fill and line styles; false when a fill style cannot be converted.
	static bool appendStyles(const SwfStyles& styles, AlignedArray<FlashFillStyle>& fillStyles, AlignedArray<FlashLineStyle>& lineStyles);

	static bool build(const SwfShapeRecord* records, uint32_t recordCount, AlignedArray<FlashFillStyle>* fillStyles,
		AlignedArray<FlashLineStyle>* lineStyles, std::vector<Path>& outPaths);

	//! Replaces the outputs with the shape's initial styles and its paths; used by shapes and morph shapes alike.
	static bool buildStyled(const SwfStyles& styles, const SwfShapeRecord* records, uint32_t recordCount,
		AlignedArray<FlashFillStyle>& fillStyles, AlignedArray<FlashLineStyle>& lineStyles, std::vector<Path>& outPaths);
};

}
