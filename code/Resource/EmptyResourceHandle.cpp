#include "Core/Ref.h"
#include "Resource/EmptyResourceHandle.h"

namespace korvane::resource
{

void EmptyResourceHandle::replace(Object* object)
{
	// Taken and dropped at once, so an object handed over without a reference is freed.
	Ref<Object> dropped(object);
}

Object* EmptyResourceHandle::get() const
{
	return nullptr;
}

void EmptyResourceHandle::flush()
{
}

}
