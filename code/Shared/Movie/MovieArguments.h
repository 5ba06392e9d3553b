#pragma once

#include <cstdint>
#include "Flash/Action/ActionValue.h"

namespace game
{

/*! How the game's movie classes read a number from a script value: a boolean is 1 or 0, a
 * number is itself, anything else (text included, which is never parsed) is 0.
 */
inline float movieNumber(const korvane::flash::ActionValue& value)
{
	if (value.isBoolean())
		return value.getBoolean() ? 1.0f : 0.0f;
	if (value.isNumber())
		return value.getNumber();
	return 0.0f;
}

//! The number truncated toward zero; NaN gives 0 and values beyond the range saturate.
inline int32_t movieInteger(const korvane::flash::ActionValue& value)
{
	return korvane::flash::truncateToInt32(movieNumber(value));
}

}
