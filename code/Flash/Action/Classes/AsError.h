#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

/*! The script class "Error": error objects are plain objects of the class whose own "message" is
 * the first constructor argument, unconverted; the prototype answers an empty "message" and
 * "name" otherwise. It has no "toString" of its own.
 */
class AsError : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsError> getInstance();

	//! A new error object, with or without the new operator.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsError();
};

}
