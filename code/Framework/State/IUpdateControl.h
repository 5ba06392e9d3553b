#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

//! Lets a state pause the simulation: no physics steps, one state update per frame, no rumble.
class IUpdateControl : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void setPause(bool pause) = 0;

	virtual bool getPause() const = 0;
};

}
