#include "Resource/EmptyResourceHandle.h"

namespace korvane::resource
{

void EmptyResourceHandle::replace(Object* object)
{
}

Object* EmptyResourceHandle::get() const
{
	return nullptr;
}

void EmptyResourceHandle::flush()
{
}

}
