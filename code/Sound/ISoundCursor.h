#pragma once

#include "Core/Object.h"

namespace korvane::sound
{

//! A read position in one sound buffer for one player.
class ISoundCursor : public Object
{
public:
	//! Back to the start.
	virtual void reset() = 0;
};

}
