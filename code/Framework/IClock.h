#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

/*! Where the application's frame times come from; tests put a clock of their own in its place
 * to drive the loop step by step.
 */
class IClock : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void start() = 0;

	//! Seconds since the previous reading, the first since start.
	virtual double getDeltaTime() = 0;
};

}
