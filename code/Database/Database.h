#pragma once

#include <cstdint>
#include <map>
#include <string>
#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Thread/Semaphore.h"
#include "Database/ConnectionString.h"
#include "Database/Group.h"
#include "Database/Instance.h"
#include "Database/Provider/ProviderEvent.h"

namespace korvane::db
{

class IProviderBus;
class IProviderDatabase;

/*! The asset database: a thread-safe front over one provider, chosen by the type name in the
 * connection string's "provider" key. The provider's whole tree is mirrored at open, so
 * lookups by path never reach the provider; lookups by GUID go through a cache built on the
 * first lookup (and rebuilt on every miss).
 *
 * Paths are names joined by "/" from the root group, whose own name never appears in them.
 */
class Database : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Database();

	~Database() override;

	virtual bool open(const ConnectionString& connectionString);

	//! Attaches a provider that is open already and reads its tree.
	virtual bool openProvider(IProviderDatabase* providerDatabase);

	virtual bool create(const ConnectionString& connectionString);

	//! Owners call it before letting go: releasing the database does not close the provider.
	virtual void close();

	virtual Ref<Group> getRootGroup();

	//! The root for a path without names.
	virtual Ref<Group> getGroup(const std::wstring& groupPath);

	//! Creates every missing group on the way.
	virtual Ref<Group> createGroup(const std::wstring& groupPath);

	virtual Ref<Instance> getInstanceByPath(const std::wstring& instancePath, const TypeInfo* primaryType = nullptr);

	virtual Ref<Instance> getInstance(const Guid& instanceGuid);

	//! Creates missing groups on the way; flags as Group::createInstance.
	virtual Ref<Instance> createInstance(const std::wstring& instancePath, uint32_t flags = CifDefault, const Guid* guid = nullptr);

	//! The object of the instance with that GUID, read without checkout.
	virtual Ref<ISerializable> getObjectReadOnly(const Guid& guid);

	//! Takes the next change event; false when there is none or the provider has no bus.
	virtual bool getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote);

	void flushInstanceCache();

	//! Null also when the object is not a T.
	template <typename T>
	Ref<T> getObjectReadOnly(const Guid& guid)
	{
		return checkedCast<T>(getObjectReadOnly(guid));
	}

private:
	Ref<IProviderDatabase> m_providerDatabase;
	Ref<IProviderBus> m_providerBus;
	Ref<Group> m_rootGroup;
	//! Guards the tree's lookups and changes by path and the instance cache.
	Semaphore m_lock;
	std::map<Guid, Ref<Instance>> m_instanceCache;

	bool openWith(const ConnectionString& connectionString, bool create);

	/*! The group at the path, each missing one created when `create` is set. A path that names
	 * "." or ".." is refused before anything is made.
	 */
	Ref<Group> walkGroups(const std::wstring& groupPath, bool create);

	void buildInstanceCache(Group* group);
};

}
