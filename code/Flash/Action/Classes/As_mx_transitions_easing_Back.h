#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

/*! The easing class "Back" of mx.transitions.easing: every function is the straight line from begin to begin + change. The functions
 * live on the prototype and ignore their "this".
 */
class As_mx_transitions_easing_Back : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<As_mx_transitions_easing_Back> getInstance();

	//! Undefined: the new operator keeps the plain object it made, which inherits the functions.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	As_mx_transitions_easing_Back();
};

}
