#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

class IState;

//! What states see of the state manager: they ask for the next state.
class IStateManager : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void enter(IState* state) = 0;
};

}
