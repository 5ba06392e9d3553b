#pragma once

#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/IResourceHandle.h"
#include "Resource/ResourceRef.h"

namespace korvane::resource
{

class IResourceFactory;

/*! Hands out resources by product type and asset GUID through registered factories. Binding
 * never gives a null handle: what cannot be served gets an empty one.
 */
class IResourceManager : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void addFactory(IResourceFactory* factory) = 0;

	virtual void removeFactory(IResourceFactory* factory) = 0;

	virtual void removeAllFactories() = 0;

	//! The handle of the resource, created when it was empty; never null.
	virtual Ref<IResourceHandle> bind(const TypeInfo& productType, const Guid& guid) = 0;

	//! Re-creates the resources of the GUID's cached handles (only empty ones unless forced).
	virtual void reload(const Guid& guid, bool force) = 0;

	//! Drops the objects of every cached handle; the handles stay.
	virtual void flush() = 0;

	//! Drops the objects of the GUID's cached handles.
	virtual void flush(const Guid& guid) = 0;

	template <typename T>
	Ref<IResourceHandle> bindHandle(const Guid& guid)
	{
		return bind(T::getClassTypeInfo(), guid);
	}

	/*! Binds the reference to its GUID's handle. True whenever a handle came, even an empty one:
	 * whether the resource exists shows through validate.
	 */
	template <typename T>
	bool bind(ResourceRef<T>& reference)
	{
		Ref<IResourceHandle> handle = bindHandle<T>(reference.getGuid());
		if (!handle)
			return false;
		reference.setHandle(handle);
		return true;
	}
};

}
