/*
 * Pairs a line's colour with its width, twenty twips to the pixel.
 */
#pragma once

#include <cstdint>
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

struct FlashLineStyle
{
	SwfColor color;
	uint16_t width = 0;	// twips
};

}
