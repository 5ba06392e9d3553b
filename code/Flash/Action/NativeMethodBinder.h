#pragma once

#include "Core/Object.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

//! The body of a native function. Open: any binder plugs into ActionFunctionNative.
class NativeMethodBinder : public Object
{
public:
	virtual void call(CallArgs& callArgs) = 0;
};

}
