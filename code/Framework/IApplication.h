/*
 * Gives access to the environment and the state manager without needing the concrete application
 * class.
 */
#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

class IEnvironment;
class IStateManager;

class IApplication : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::Ref<IEnvironment> getEnvironment() = 0;

	virtual korvane::Ref<IStateManager> getStateManager() = 0;
};

}
