#pragma once

#include "Flash/Action/ActionObject.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The "_global" object of one movie's scripts: the global functions, the built-in classes
 * (process-wide objects shared by every movie) and the package objects "flash" and "mx".
 * Scripts may replace or delete any of it.
 */
class ActionGlobal : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	ActionGlobal();

	//! Does nothing: members carry no flags.
	static void Global_ASSetPropFlags(CallArgs& ca);

	//! Letters, digits and ",-._~" stay; other code units become %XX, or %uXXXX above 255.
	static void Global_escape(CallArgs& ca);

	//! True unless the first argument is a number that is not NaN.
	static void Global_isNaN(CallArgs& ca);
};

}
