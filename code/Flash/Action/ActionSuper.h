#pragma once

#include "Flash/Action/ActionFunction.h"

namespace korvane::flash
{

/*! "super" inside a DefineFunction2 body: calling it calls the superclass's constructor, and its
 * "__proto__" is the superclass's prototype, so named lookups continue there.
 */
class ActionSuper : public ActionFunction
{
	KORVANE_RTTI_CLASS;

public:
	explicit ActionSuper(ActionObject* self);

	~ActionSuper() override;

	//! The superclass constructor's call with the self given here; without one undefined, the arguments left alone.
	ActionValue call(ActionFrame* callerFrame, ActionObject* self) override;

	//! Undefined.
	ActionValue callWithArguments(ActionContext* context, ActionObject* self, const ActionValueArray& args) override;

	//! The superclass's constructor and prototype, and self.
	void visitOtherReferences(const ReferenceVisitor& visitor) const override;

	void dropReferences() override;

	ActionFunction* getSuperConstructor() const { return m_superConstructor; }
	ActionObject* getSuperPrototype() const { return m_superPrototype; }

private:
	Ref<ActionFunction> m_superConstructor;
	Ref<ActionObject> m_superPrototype;
	Ref<ActionObject> m_self;
};

}
