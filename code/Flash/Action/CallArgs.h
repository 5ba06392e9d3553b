#pragma once

#include "Flash/Action/ActionValueArray.h"

namespace korvane::flash
{

class ActionContext;
class ActionObject;

//! What a native method receives: it reads args (by position; missing ones are undefined) and writes ret.
struct CallArgs
{
	ActionContext* context = nullptr;
	ActionObject* self = nullptr;
	ActionValueArray args;
	ActionValue ret;
};

}
