#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "Array". Its methods read self as an Array; called on another object
 * (through "call") they yield undefined and change nothing.
 */
class AsArray : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsArray> getInstance();

	//! A new array of the arguments: one number makes a one-element array, not a length.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsArray();

	void Array_concat(CallArgs& ca);
	void Array_join(CallArgs& ca);
	void Array_pop(CallArgs& ca);
	void Array_push(CallArgs& ca);
	void Array_reverse(CallArgs& ca);
	void Array_shift(CallArgs& ca);
	void Array_slice(CallArgs& ca);
	void Array_sort(CallArgs& ca);
	void Array_sortOn(CallArgs& ca);
	void Array_splice(CallArgs& ca);
	void Array_toString(CallArgs& ca);
	void Array_unshift(CallArgs& ca);
	void Array_length(CallArgs& ca);
};

}
