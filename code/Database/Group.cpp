#include "Database/Database.h"
#include "Database/Group.h"
#include "Database/Instance.h"
#include "Database/Provider/IProviderGroup.h"
#include "Database/Provider/IProviderInstance.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.Group", Group, Object)

Group::Group(Database* database, IProviderBus* providerBus)
:	m_database(database)
,	m_providerBus(providerBus)
{
}

Group::~Group() = default;

std::wstring Group::getName() const
{
	return m_name;
}

std::wstring Group::getPath() const
{
	if (!m_parent)
		return std::wstring();
	const std::wstring parentPath = m_parent->getPath();
	return parentPath.empty() ? m_name : parentPath + L"/" + m_name;
}

bool Group::rename(const std::wstring& name)
{
	if (!m_providerGroup || !m_providerGroup->rename(name))
		return false;
	m_name = name;
	return true;
}

bool Group::remove()
{
	if (!m_providerGroup)
		return false;

	while (!m_childInstances.empty())
	{
		Ref<Instance> childInstance = m_childInstances.front();
		if (!childInstance->remove())
			return false;
		m_childInstances.remove(childInstance);
	}

	while (!m_childGroups.empty())
	{
		// A removed child takes itself out of this group.
		Ref<Group> childGroup = m_childGroups.front();
		if (!childGroup->remove())
			return false;
	}

	if (!m_providerGroup->remove())
		return false;

	// Keep this group alive until it is torn down: the parent may hold the last reference.
	Ref<Group> self(this);
	if (m_parent)
		m_parent->removeChildGroup(this);
	destroy();
	return true;
}

Ref<Group> Group::getGroup(const std::wstring& groupName)
{
	for (Group* childGroup : m_childGroups)
	{
		if (childGroup->getName() == groupName)
			return childGroup;
	}
	return nullptr;
}

Ref<Group> Group::createGroup(const std::wstring& groupName)
{
	if (Ref<Group> existing = getGroup(groupName))
		return existing;
	if (!m_providerGroup)
		return nullptr;

	Ref<IProviderGroup> providerGroup = m_providerGroup->createGroup(groupName);
	if (!providerGroup)
		return nullptr;

	Ref<Group> group = new Group(m_database, m_providerBus);
	if (!group->initialize(providerGroup, this))
		return nullptr;

	m_childGroups.push_back(group);
	return group;
}

Ref<Instance> Group::getInstance(const std::wstring& instanceName, const TypeInfo* primaryType)
{
	for (Instance* childInstance : m_childInstances)
	{
		if (childInstance->getName() != instanceName)
			continue;
		if (!primaryType)
			return childInstance;
		const TypeInfo* instanceType = childInstance->getPrimaryType();
		if (instanceType && isTypeOf(*instanceType, *primaryType))
			return childInstance;
		return nullptr;
	}
	return nullptr;
}

Ref<Instance> Group::createInstance(const std::wstring& instanceName, uint32_t flags, const Guid* guid)
{
	if (!m_providerGroup)
		return nullptr;

	Guid instanceGuid;
	if (guid)
		instanceGuid = *guid;
	else
		instanceGuid.create();

	Ref<Instance> existing;
	if ((flags & CifReplaceExisting) != 0)
	{
		existing = getInstance(instanceName);
		if (existing && (flags & CifKeepExistingGuid) != 0)
			instanceGuid = existing->getGuid();
	}

	if (!instanceGuid.isValid())
		return nullptr;

	// The new instance is made before the old one is removed, so that a creation that fails
	// leaves the old instance as it was.
	Ref<IProviderInstance> providerInstance = m_providerGroup->createInstance(instanceName, instanceGuid);
	if (!providerInstance)
		return nullptr;

	if (existing)
	{
		bool replaced = false;
		if (existing->checkout())
		{
			replaced = existing->remove() && existing->commit(CfDefault);
			if (!replaced)
				existing->revert();
		}
		if (!replaced)
		{
			// Take back the new instance; the old one stays where it was. Should the provider
			// keep the new one all the same, the tree shows it, as it shows the store.
			// (A provider may already hold the creation in a transaction of its own, so the
			// opening may fail harmlessly.)
			providerInstance->openTransaction();
			const bool takenBack = providerInstance->remove() && providerInstance->commitTransaction();
			providerInstance->closeTransaction();
			if (!takenBack)
			{
				Ref<Instance> kept = new Instance(m_database);
				if (kept->initialize(providerInstance, this, m_providerBus))
					m_childInstances.push_back(kept);
			}
			return nullptr;
		}
	}

	// Whoever holds the replaced instance object sees the new instance through it.
	Ref<Instance> instance = existing ? existing : Ref<Instance>(new Instance(m_database));
	if (!instance->initialize(providerInstance, this, m_providerBus))
		return nullptr;

	m_childInstances.push_back(instance);
	return instance;
}

Ref<Group> Group::getParent()
{
	return m_parent;
}

RefArray<Group>::iterator Group::childGroupsBegin()
{
	return m_childGroups.begin();
}

RefArray<Group>::iterator Group::childGroupsEnd()
{
	return m_childGroups.end();
}

RefArray<Instance>::iterator Group::childInstancesBegin()
{
	return m_childInstances.begin();
}

RefArray<Instance>::iterator Group::childInstancesEnd()
{
	return m_childInstances.end();
}

bool Group::initialize(IProviderGroup* providerGroup, Group* parent)
{
	if (!providerGroup)
		return false;
	m_providerGroup = providerGroup;
	m_parent = parent;
	m_name = providerGroup->getName();
	return refresh();
}

bool Group::refresh()
{
	if (!m_providerGroup)
		return false;

	releaseChildren();

	RefArray<IProviderGroup> providerGroups;
	m_providerGroup->getChildGroups(providerGroups);
	for (IProviderGroup* providerGroup : providerGroups)
	{
		Ref<Group> childGroup = new Group(m_database, m_providerBus);
		if (!childGroup->initialize(providerGroup, this))
		{
			// Not in the tree, so close never reaches it: unbind it here.
			childGroup->destroy();
			return false;
		}
		m_childGroups.push_back(childGroup);
	}

	RefArray<IProviderInstance> providerInstances;
	m_providerGroup->getChildInstances(providerInstances);
	for (IProviderInstance* providerInstance : providerInstances)
	{
		Ref<Instance> childInstance = new Instance(m_database);
		if (childInstance->initialize(providerInstance, this, m_providerBus))
			m_childInstances.push_back(childInstance);
	}

	return true;
}

void Group::destroy()
{
	m_providerBus = nullptr;
	m_providerGroup = nullptr;
	m_parent = nullptr;
	m_name.clear();

	for (Group* childGroup : m_childGroups)
		childGroup->destroy();
	m_childGroups.clear();

	for (Instance* childInstance : m_childInstances)
		childInstance->destroy();
	m_childInstances.clear();
}

void Group::removeChildGroup(Group* childGroup)
{
	m_childGroups.remove(childGroup);
}

void Group::removeChildInstance(Instance* childInstance)
{
	m_childInstances.remove(childInstance);
}

void Group::releaseChildren()
{
	// Objects dropped from the tree stay usable by whoever holds them: an instance keeps its
	// provider instance and parent, a group its name, provider group and parent. Groups lose
	// their own children, so that no group and child keep each other alive once unheld.
	for (Group* childGroup : m_childGroups)
		childGroup->releaseChildren();
	m_childGroups.clear();
	m_childInstances.clear();
}

}
