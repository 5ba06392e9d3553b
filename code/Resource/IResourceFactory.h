#pragma once

#include <set>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

class Guid;

}

namespace korvane::resource
{

class IResourceManager;

/*! Makes resources of a few product types from assets. Registered with the resource manager by
 * the subsystem that owns the product types.
 */
class IResourceFactory : public Object
{
	KORVANE_RTTI_CLASS;

public:
	using TypeSet = std::set<const TypeInfo*>;

	/*! The exact product type records a bind may ask for; base types are not matched. Asked at
	 * every bind and creating reload, so the answer must not change.
	 */
	virtual TypeSet getResourceTypes() const = 0;

	//! True when one object per GUID may be shared by everyone who binds it; fixed for the factory.
	virtual bool isCacheable() const = 0;

	/*! A new object of `productType` (or a class derived from it) made from the asset, or null.
	 * The manager is passed so that dependencies can be bound on the same thread.
	 */
	virtual Ref<Object> create(IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const = 0;
};

}
