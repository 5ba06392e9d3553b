#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>
#include "Core/RefArray.h"
#include "Core/Thread/Semaphore.h"
#include "Resource/IResourceManager.h"

namespace korvane::resource
{

class EmptyResourceHandle;
class ResourceHandle;

/*! The resource manager. Handles of cacheable factories are kept per GUID and product type, one
 * each, for as long as the manager lives; binding one GUID under two types gives two handles, so
 * no holder is ever handed an object of another class than it asked for.
 *
 * A cached handle whose creation failed is not created again, and so not logged again, at later
 * binds: a damaged asset that is bound every frame would otherwise fill the log. A reload or a
 * flush of its GUID tries it again.
 *
 * Lock order: this manager's lock, then the database's. A factory may bind its dependencies
 * through the manager from within create.
 */
class ResourceManager : public IResourceManager
{
	KORVANE_RTTI_CLASS;

public:
	ResourceManager();

	~ResourceManager() override;

	void addFactory(IResourceFactory* factory) override;

	void removeFactory(IResourceFactory* factory) override;

	void removeAllFactories() override;

	Ref<IResourceHandle> bind(const TypeInfo& productType, const Guid& guid) override;

	void reload(const Guid& guid, bool force) override;

	void flush() override;

	void flush(const Guid& guid) override;

	using IResourceManager::bind;

private:
	RefArray<IResourceFactory> m_factories;
	Ref<EmptyResourceHandle> m_emptyHandle;
	// One handle per product type bound for the GUID.
	std::map<Guid, std::vector<Ref<ResourceHandle>>> m_handles;
	// The GUIDs and product types of cached handles whose creation failed.
	std::set<std::pair<Guid, const TypeInfo*>> m_failed;
	Semaphore m_lock;

	Ref<IResourceFactory> findFactory(const TypeInfo& productType) const;

	/*! With `onlyIfEmpty` the new object is dropped when the handle was filled meanwhile; with
	 * `cached` a failure is remembered.
	 */
	bool createResource(IResourceFactory* factory, const Guid& guid, ResourceHandle* handle, bool onlyIfEmpty, bool cached);

	void forgetFailures(const Guid& guid);
};

}
