#pragma once

#include <cstdint>
#include <string>
#include "Core/Ref.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValue.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"

// What a movie's root holds at the bounds of its members and elements, made by hand in its context for
// the teardown tests and benchmarks alike: large objects and arrays, which its teardown destroys, or
// which hold themselves, so that only the collection of cycles frees them.

namespace korvane::flash::test
{

//! Hangs on the root `count` arrays of `length` short texts, each holding itself when `cycles`.
inline void hangArrays(ActionObject* root, int32_t count, int32_t length, bool cycles)
{
	for (int32_t i = 0; i < count; ++i)
	{
		Ref<Array> array = new Array();
		for (int32_t j = 0; j < length; ++j)
			array->push(ActionValue(L"e"));
		if (cycles)
			array->push(ActionValue(array));
		root->setMember(L"a" + std::to_wstring(i), ActionValue(array));
	}
}

/*! Hangs on the root `count` objects of `members` members, or of as many properties with a getter and
 * a setter, each naming itself when `cycles`.
 */
inline void hangObjects(ActionObject* root, int32_t count, int32_t members, bool properties, bool cycles)
{
	const Ref<ActionFunction> accessor = createNativeMethod(+[](CallArgs&) {});
	for (int32_t i = 0; i < count; ++i)
	{
		Ref<ActionObject> object = new ActionObject();
		object->setMember(L"self", cycles ? ActionValue(object) : ActionValue());
		for (int32_t j = 1; j < members; ++j)
		{
			if (properties)
				object->addProperty(std::to_wstring(j), accessor, accessor);
			else
				object->setMember(std::to_wstring(j), ActionValue(float(j)));
		}
		root->setMember(L"o" + std::to_wstring(i), ActionValue(object));
	}
}

//! What the root holds at one of the bounds: its elements', its members', or members and elements both.
enum class Bound
{
	//! Two arrays of 950,000 short texts, which the teardown destroys.
	Elements,
	//! `objects` objects of 65,536 members (30 reach the bound), which the teardown destroys.
	Members,
	//! `objects` objects of 65,530 properties (27 near the bound) and two arrays of 990,000 elements, all holding themselves.
	PropertiesAndElements
};

//! Hangs on the root what the bound names (the root's context must be in scope).
inline void hangAtTheBound(ActionObject* root, Bound bound, int32_t objects)
{
	switch (bound)
	{
	case Bound::Elements:
		hangArrays(root, 2, 950000, false);
		break;
	case Bound::Members:
		hangObjects(root, objects, int32_t(ActionObject::c_maxMembers), false, false);
		break;
	case Bound::PropertiesAndElements:
		hangObjects(root, objects, 65530, true, true);
		hangArrays(root, 2, 990000, true);
		break;
	}
}

}
