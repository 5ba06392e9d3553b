#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::flash
{

class ActionFrame;

//! The interpreter: runs one frame's code to its end. Re-entrant.
class IActionVM : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void execute(ActionFrame* frame) = 0;
};

}
