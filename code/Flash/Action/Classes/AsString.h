#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

//! The script class "String", whose prototype every boxed string inherits.
class AsString : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsString> getInstance();

	//! A new String of the first argument's text; empty without one.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsString();
};

}
