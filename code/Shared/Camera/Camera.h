#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace game
{

//! Base of the game's cameras; names the kind for type tests.
class Camera : public korvane::Object
{
	KORVANE_RTTI_CLASS;
};

}
