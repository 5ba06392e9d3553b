#pragma once

#include <cstdint>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/IWaitable.h"

namespace korvane
{

/*! A child process. Its wait ends when the process has ended. */
class IProcess : public Object, public IWaitable
{
	KORVANE_RTTI_CLASS;

public:
	//! The process's exit code; 0 while it runs or when the system cannot tell.
	virtual int32_t getExitCode() const = 0;
};

}
