#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

/*! The script class "System": its one member, "security", is the Security class object. Its
 * prototype has no "__proto__", so nothing of the Object class is found through it.
 */
class AsSystem : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsSystem> getInstance();

	//! Undefined: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsSystem();
};

}
