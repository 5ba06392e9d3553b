#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

//! A notification the framework sends the current state; states tell them apart by type record.
class IAction : public korvane::Object
{
	KORVANE_RTTI_CLASS;
};

}
