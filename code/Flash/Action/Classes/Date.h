#pragma once

#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

//! A script Date object: it holds no time (see AsDate).
class Date : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	Date();
};

}
