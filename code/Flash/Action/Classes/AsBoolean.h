#pragma once

#include <string>
#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

class Boolean;

//! The script class "Boolean".
class AsBoolean : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsBoolean> getInstance();

	//! A new Boolean of the first argument as a boolean; false without one.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsBoolean();

	std::wstring Boolean_toString(Boolean* self);
	bool Boolean_valueOf(Boolean* self);
};

}
