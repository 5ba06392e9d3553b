#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "Date": the whole vocabulary of a date class, but it keeps no time. A Date
 * object holds nothing, no member reads a clock, and every member returns undefined; a script
 * that converts a Date to text gets the object text of its type.
 */
class AsDate : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsDate> getInstance();

	//! A new Date; the arguments are ignored.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsDate();

	void Date_empty(CallArgs& ca);
};

}
