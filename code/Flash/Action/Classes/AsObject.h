#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "Object". Its prototype has no "__proto__"; the other built-in prototypes
 * name this class object (not its prototype) as theirs, so they do not inherit these members.
 */
class AsObject : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsObject> getInstance();

	//! A new plain object of this class; arguments are ignored.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsObject();

	void Object_addProperty(CallArgs& ca);
	void Object_hasOwnProperty(CallArgs& ca);
	void Object_isPropertyEnumerable(CallArgs& ca);
	void Object_isPrototypeOf(CallArgs& ca);
	void Object_registerClass(CallArgs& ca);
	void Object_toString(CallArgs& ca);
	void Object_unwatch(CallArgs& ca);
	void Object_valueOf(CallArgs& ca);
	void Object_watch(CallArgs& ca);
};

}
