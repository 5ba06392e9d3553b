#include "Core/Thread/ScopedLock.h"
#include "Resource/ResourceHandle.h"

namespace korvane::resource
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.resource.ResourceHandle", ResourceHandle, IResourceHandle)

ResourceHandle::ResourceHandle(const TypeInfo& productType)
	: m_productType(&productType)
{
}

void ResourceHandle::replace(Object* object)
{
	// The previous object is released after the lock, in case its destructor is slow or
	// reaches back into resources.
	Ref<Object> previous;
	{
		ScopedLock lock(m_lock);
		previous = std::move(m_object);
		m_object = object;
	}
}

Object* ResourceHandle::get() const
{
	ScopedLock lock(m_lock);
	return m_object.ptr();
}

bool ResourceHandle::replaceIfEmpty(Object* object)
{
	ScopedLock lock(m_lock);
	if (m_object)
		return false;
	m_object = object;
	return true;
}

void ResourceHandle::flush()
{
	replace(nullptr);
}

}
