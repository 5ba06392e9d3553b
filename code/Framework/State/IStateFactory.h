#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

class IEnvironment;
class IState;

//! Makes the first state once the servers exist.
class IStateFactory : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	//! The first state, or none on failure.
	virtual korvane::Ref<IState> create(IEnvironment* environment) = 0;
};

}
