#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

/*! The easing class "Regular" of mx.transitions.easing: cubic curves. The functions
 * live on the prototype and ignore their "this".
 */
class As_mx_transitions_easing_Regular : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<As_mx_transitions_easing_Regular> getInstance();

	//! Undefined: the new operator keeps the plain object it made, which inherits the functions.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	As_mx_transitions_easing_Regular();
};

}
