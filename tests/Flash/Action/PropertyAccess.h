#pragma once

#include <string>
#include <vector>
#include "Flash/Action/ActionClass.h"
#include "ActionTestUtilities.h"

namespace korvane::test
{

//! A member read as the interpreter reads it: through a property getter first.
inline ActionValue readMember(ActionContext* context, ActionObject* object, const std::wstring& name)
{
	Ref<ActionFunction> getter;
	if (object->getPropertyGetter(name, getter))
		return getter ? callFunction(context, getter, object) : ActionValue();
	ActionValue value;
	object->getMember(name, value);
	return value;
}

//! A member written as the interpreter writes it: through a property setter first; false when the property has no setter.
inline bool writeMember(ActionContext* context, ActionObject* object, const std::wstring& name, const ActionValue& value)
{
	Ref<ActionFunction> setter;
	if (object->getPropertySetter(name, setter))
	{
		if (setter)
			callFunction(context, setter, object, { value });
		return bool(setter);
	}
	object->setMember(name, value);
	return true;
}

//! The class's construct operation with an explicit argument list.
inline ActionValue construct(ActionClass* classObject, ActionContext* context, std::vector<ActionValue> args = {})
{
	return classObject->construct(context, ActionValueArray(args.data(), uint32_t(args.size())));
}

}
