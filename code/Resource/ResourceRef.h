#pragma once

#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Resource/IResourceHandle.h"

namespace korvane::resource
{

/*! How data and runtime objects refer to a resource of product type T: the asset's GUID (what is
 * stored), the shared handle once bound through the resource manager, and the object last taken
 * from that handle. Call validate before get to pick up a reloaded or flushed object.
 *
 * The object is held through the object base, so a class may declare a reference to a type it
 * only forward-declares; validate and get need T complete.
 */
template <typename T>
class ResourceRef
{
public:
	ResourceRef() = default;

	explicit ResourceRef(const Guid& guid) : m_guid(guid) {}

	/*! Holds the object itself, with no GUID and no handle: validate keeps it, so a runtime
	 * object (a render target, a texture made in code) can stand where an asset would.
	 */
	explicit ResourceRef(T* object) : m_object(object) {}

	/*! Re-points the reference. A different GUID unbinds it and drops the object, so it cannot
	 * go on validating with a resource of the old asset; the same bytes change nothing, not even
	 * the valid flag.
	 */
	ResourceRef& operator=(const Guid& guid)
	{
		if (guid != m_guid)
		{
			m_handle = nullptr;
			m_object = nullptr;
			m_guid = guid;
		}
		return *this;
	}

	const Guid& getGuid() const { return m_guid; }

	/*! Takes the handle's current object when bound (a null one included, or one not of class T);
	 * true when an object is held afterwards.
	 */
	bool validate()
	{
		if (m_handle)
			m_object = checkedCast<T>(m_handle->get());
		return m_object != nullptr;
	}

	//! Holds `handle` in place of the previous one, then validates.
	bool setHandle(IResourceHandle* handle)
	{
		m_handle = handle;
		return validate();
	}

	//! The object held since the last validation, without validating.
	Ref<T> get() const { return Ref<T>(static_cast<T*>(m_object.ptr())); }

	//! An object is held and it is still the one the handle holds (no newer one was loaded since).
	bool isCurrent() const { return m_object && (!m_handle || m_handle->get() == m_object.ptr()); }

private:
	Ref<IResourceHandle> m_handle;
	Ref<Object> m_object;
	Guid m_guid;
};

}
