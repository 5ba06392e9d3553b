#pragma once

#include <cstdint>
#include "Flash/Action/ActionObject.h"

namespace game
{

/*! A display mode as the movies see it (an instance of qel.palisar.DisplayMode): width, height,
 * refresh rate and colour bits, read through the class's read-only properties. All 0 when new.
 */
class AsDisplayMode : public korvane::flash::ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	//! Its "__proto__" is the DisplayMode class's prototype.
	AsDisplayMode();

	AsDisplayMode(uint32_t width, uint32_t height, uint16_t refreshRate, uint16_t colorBits);

	uint32_t width = 0;
	uint32_t height = 0;
	uint16_t refreshRate = 0;
	uint16_t colorBits = 0;
};

}
