#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::resource
{

/*! The slot through which every holder of one resource sees its current object; reloading puts
 * a new object into the same slot.
 */
class IResourceHandle : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Holds `object` (taking a reference) in place of the previous one.
	virtual void replace(Object* object) = 0;

	//! The current object without adding a reference, or null.
	virtual Object* get() const = 0;

	//! Drops the object; the handle stays usable.
	virtual void flush() = 0;
};

}
