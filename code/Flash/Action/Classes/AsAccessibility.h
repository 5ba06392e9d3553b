#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

//! The script class "Accessibility": no screen reader is ever active, and there is nothing to update.
class AsAccessibility : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsAccessibility> getInstance();

	//! Undefined: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsAccessibility();

	//! The boolean false.
	void Accessibility_isActive(CallArgs& ca);

	void Accessibility_updateProperties(CallArgs& ca);
};

}
