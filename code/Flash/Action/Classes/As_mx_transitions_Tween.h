#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "Tween" of mx.transitions: new Tween (target, property name, easing
 * function, begin, finish, duration in seconds, a seventh argument that must be there) makes a
 * started tween. Its members act on tweens only; on any other "this" they do nothing.
 */
class As_mx_transitions_Tween : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<As_mx_transitions_Tween> getInstance();

	//! A started tween of the calling context; undefined with fewer than seven arguments or no context.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	As_mx_transitions_Tween();

	void Tween_continueTo(CallArgs& ca);
	void Tween_empty(CallArgs& ca);
	void Tween_resume(CallArgs& ca);
	void Tween_rewind(CallArgs& ca);
	void Tween_start(CallArgs& ca);
	void Tween_stop(CallArgs& ca);
	void Tween_yoyo(CallArgs& ca);
};

}
