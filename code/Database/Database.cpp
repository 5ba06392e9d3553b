/*
 * Keeps a tree of groups and instances that mirrors a provider and answers lookups by path or GUID
 * from it. Opening and creating both make the provider from the connection string, then attach it
 * and build the tree. Path calls walk that tree from the root, while GUID calls use a cache filled
 * from the same tree. Remote renames and removals reach the tree through getEvent, so it has to be
 * polled for the mirror to follow them.
 */
#include <vector>
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Thread/ScopedLock.h"
#include "Database/Database.h"
#include "Database/Provider/IProviderBus.h"
#include "Database/Provider/IProviderDatabase.h"
#include "Database/Provider/IProviderGroup.h"

namespace korvane::db
{
namespace
{

// The text before the last "/" names the group (none: the root), the text after it the instance.
void splitInstancePath(const std::wstring& instancePath, std::wstring& outGroupPath, std::wstring& outInstanceName)
{
	// "a/b/c" gives group path "a/b" and name "c". "a/" gives group path "a" and an empty name,
	// which createInstance refuses.
	const size_t separator = instancePath.find_last_of(L'/');
	if (separator == std::wstring::npos)
	{
		outGroupPath.clear();
		outInstanceName = instancePath;
	}
	else
	{
		outGroupPath = instancePath.substr(0, separator);
		outInstanceName = instancePath.substr(separator + 1);
	}
}

/*! Whether a name of the path is "." or "..": such names are steps of a path, not groups or
 * instances, so a creation that meets one is refused before any group on its way is made.
 */
bool namesStep(const std::wstring& path)
{
	std::vector<std::wstring> names;
	split(path, L"/", names);
	for (const std::wstring& name : names)
	{
		if (name == L"." || name == L"..")
			return true;
	}
	return false;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.Database", Database, Object)

Database::Database() = default;

// Groups and instances hold their parents: a database released without close still frees its tree.
// The provider is left as it is; it may be shared.
Database::~Database()
{
	if (m_rootGroup)
		m_rootGroup->destroy();
}

bool Database::open(const ConnectionString& connectionString)
{
	return openWith(connectionString, false);
}

bool Database::openProvider(IProviderDatabase* providerDatabase)
{
	if (!providerDatabase)
		return false;

	// The bus is fetched before the root group is made, because each group hands it on to the
	// children it creates. It may be null.
	m_providerDatabase = providerDatabase;
	m_providerBus = providerDatabase->getBus();
	m_rootGroup = new Group(this, m_providerBus);

	Ref<IProviderGroup> rootProviderGroup = providerDatabase->getRootGroup();
	return m_rootGroup->initialize(rootProviderGroup, nullptr);
}

bool Database::create(const ConnectionString& connectionString)
{
	return openWith(connectionString, true);
}

void Database::close()
{
	// The cache holds references to instances, so it is emptied along with the tree. The tree lets
	// go of its provider groups before the provider itself is closed.
	m_instanceCache.clear();

	if (m_rootGroup)
	{
		m_rootGroup->destroy();
		m_rootGroup = nullptr;
	}

	m_providerBus = nullptr;

	if (m_providerDatabase)
	{
		m_providerDatabase->close();
		m_providerDatabase = nullptr;
	}
}

Ref<Group> Database::getRootGroup()
{
	return m_rootGroup;
}

Ref<Group> Database::getGroup(const std::wstring& groupPath)
{
	return walkGroups(groupPath, false);
}

Ref<Group> Database::createGroup(const std::wstring& groupPath)
{
	return walkGroups(groupPath, true);
}

Ref<Instance> Database::getInstanceByPath(const std::wstring& instancePath, const TypeInfo* primaryType)
{
	// getGroup takes the lock again on the same thread, so m_lock must admit a thread that already
	// holds it.
	ScopedLock lock(m_lock);
	std::wstring groupPath, instanceName;
	splitInstancePath(instancePath, groupPath, instanceName);
	Ref<Group> group = getGroup(groupPath);
	return group ? group->getInstance(instanceName, primaryType) : nullptr;
}

Ref<Instance> Database::getInstance(const Guid& instanceGuid)
{
	// Refused before the cache is consulted, since a GUID that cannot be found would cost a full
	// rebuild.
	if (!instanceGuid.isValid() || instanceGuid.isNull())
		return nullptr;

	ScopedLock lock(m_lock);

	auto it = m_instanceCache.find(instanceGuid);
	if (it == m_instanceCache.end() || !it->second)
	{
		log::debug << L"Building instance cache" << Endl;
		// A miss may only mean that the tree has changed since the cache was filled, so it is
		// filled afresh from the whole tree. A second miss means that no instance in the tree has
		// this GUID.
		m_instanceCache.clear();
		if (m_rootGroup)
			buildInstanceCache(m_rootGroup);

		it = m_instanceCache.find(instanceGuid);
		if (it == m_instanceCache.end())
			return nullptr;
	}
	return it->second;
}

Ref<Instance> Database::createInstance(const std::wstring& instancePath, uint32_t flags, const Guid* guid)
{
	ScopedLock lock(m_lock);
	// The whole path is tested before it is split. For "a/.." the group part is just "a", which
	// walkGroups would accept and create.
	if (namesStep(instancePath))
		return nullptr;
	std::wstring groupPath, instanceName;
	splitInstancePath(instancePath, groupPath, instanceName);
	Ref<Group> group = createGroup(groupPath);
	if (instanceName.empty() || !group)
		return nullptr;
	return group->createInstance(instanceName, flags, guid);
}

Ref<ISerializable> Database::getObjectReadOnly(const Guid& guid)
{
	ScopedLock lock(m_lock);
	Ref<Instance> instance = getInstance(guid);
	return instance ? instance->getObject() : nullptr;
}

bool Database::getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote)
{
	Ref<IProviderBus> providerBus = m_providerBus;
	if (!providerBus || !providerBus->getEvent(outEvent, outEventId, outRemote))
		return false;

	if (outRemote && (outEvent == PeCommited || outEvent == PeRenamed || outEvent == PeRemoved))
	{
		ScopedLock lock(m_lock);

		// Dropping the cached object makes the lookup below miss and search the tree, which may
		// still list the removed instance until its group is refreshed. That is how the parent to
		// refresh is found.
		if (outEvent == PeRemoved)
			m_instanceCache.erase(outEventId);

		if (Ref<Instance> instance = getInstance(outEventId))
		{
			if (outEvent == PeRenamed || outEvent == PeRemoved)
			{
				if (Ref<Group> parent = instance->getParent())
					parent->refresh();
				// The refresh made new objects for the group's instances (and a removed one has
				// none); let the next lookup by GUID find those rather than the dropped ones.
				m_instanceCache.clear();
			}
			// After a commit this is the only step, as the tree keeps its shape. After a rename or
			// removal it acts on the object just dropped from the tree, which callers may still
			// hold.
			instance->forgetRemembered();
		}
	}
	return true;
}

void Database::flushInstanceCache()
{
	ScopedLock lock(m_lock);
	m_instanceCache.clear();
}

bool Database::openWith(const ConnectionString& connectionString, bool create)
{
	if (!connectionString.have(L"provider"))
		return false;

	const TypeInfo* providerType = TypeInfo::find(connectionString.get(L"provider"));
	if (!providerType || !providerType->getInstanceFactory())
		return false;

	// The name may belong to any registered type with a factory; the cast yields null for one that
	// is not a provider.
	Ref<IProviderDatabase> providerDatabase = checkedCast<IProviderDatabase>(providerType->createInstance());
	if (!providerDatabase)
		return false;

	const bool opened = create ? providerDatabase->create(connectionString) : providerDatabase->open(connectionString);
	if (!opened)
		return false;

	return openProvider(providerDatabase);
}

Ref<Group> Database::walkGroups(const std::wstring& groupPath, bool create)
{
	ScopedLock lock(m_lock);
	if (!m_rootGroup || (create && namesStep(groupPath)))
		return nullptr;

	std::vector<std::wstring> groupNames;
	split(groupPath, L"/", groupNames);

	// A path without names skips the loop and returns the root. When creating, a group that exists
	// already is reused, and groups made before a failing step stay.
	Ref<Group> group = m_rootGroup;
	for (const std::wstring& groupName : groupNames)
	{
		group = create ? group->createGroup(groupName) : group->getGroup(groupName);
		if (!group)
			return nullptr;
	}
	return group;
}

void Database::buildInstanceCache(Group* group)
{
	// Should two instances share a GUID, emplace keeps the first one met; a group's own instances
	// come before those of its child groups.
	for (auto it = group->childInstancesBegin(); it != group->childInstancesEnd(); ++it)
		m_instanceCache.emplace((*it)->getGuid(), *it);
	for (auto it = group->childGroupsBegin(); it != group->childGroupsEnd(); ++it)
		buildInstanceCache(*it);
}

}
