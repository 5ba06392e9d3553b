#pragma once

#include "Framework/State/IAction.h"

namespace palisar
{

//! The servers were reconfigured from the settings.
class ReconfiguredAction : public IAction
{
	KORVANE_RTTI_CLASS;
};

}
