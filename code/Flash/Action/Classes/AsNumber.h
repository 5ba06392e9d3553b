#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

//! The script class "Number"; the class object answers the constants of its prototype.
class AsNumber : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsNumber> getInstance();

	//! A new Number of the first argument as a number (strings are not parsed); 0 without one.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsNumber();

	void Number_toString(CallArgs& ca);
	void Number_valueOf(CallArgs& ca);
};

}
