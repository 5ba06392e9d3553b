/*
 * Presents the index's group entries as group objects, and changes the index when groups are
 * renamed, removed or given children. attach builds the tree of objects from the entries; later
 * additions go both into the object lists, which answer queries, and into the entry lists, which
 * are saved. The provider methods work under the block file's lock and mark the index dirty after
 * a change. A removed group stays in its parent's object list with a null entry and is skipped
 * there.
 */
#include "Database/Compact/CompactGroup.h"

#include "Core/Thread/ScopedLock.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.CompactGroup", CompactGroup, IProviderGroup)

CompactGroup::CompactGroup(CompactContext* context)
:	m_context(context)
{
}

// Calls itself for each child entry, so the entries must form a tree; a cycle would recurse
// without end. It takes no lock: createGroup holds it, and CompactDatabase attaches the root
// before handing it out.
void CompactGroup::attach(CompactGroupEntry* groupEntry)
{
	m_groupEntry = groupEntry;
	m_childGroups.clear();
	m_childInstances.clear();

	for (CompactGroupEntry* childEntry : groupEntry->getChildGroups())
	{
		Ref<CompactGroup> childGroup = new CompactGroup(m_context);
		childGroup->attach(childEntry);
		m_childGroups.push_back(childGroup);
	}

	for (CompactInstanceEntry* childEntry : groupEntry->getChildInstances())
	{
		Ref<CompactInstance> childInstance = new CompactInstance(m_context);
		childInstance->setEntry(childEntry);
		m_childInstances.push_back(childInstance);
	}
}

std::wstring CompactGroup::getName()
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	return m_groupEntry ? m_groupEntry->getName() : std::wstring();
}

bool CompactGroup::rename(const std::wstring& name)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	if (!m_groupEntry)
		return false;
	m_groupEntry->setName(name);
	m_context->setIndexDirty();
	return true;
}

bool CompactGroup::remove()
{
	CompactRegistry* registry = m_context->getRegistry();
	ScopedLock lock(m_context->getBlockFile()->getLock());
	// The registry goes first: if it refuses, the parent still lists the entry and nothing has
	// changed here.
	if (!m_groupEntry || !registry->removeGroupEntry(m_groupEntry))
		return false;

	// Entries hold no link to their parent, so the groups are searched for the one that lists this
	// entry.
	for (CompactGroupEntry* groupEntry : registry->getGroupEntries())
	{
		RefArray<CompactGroupEntry>& childGroups = groupEntry->getChildGroups();
		auto it = childGroups.find(childGroups.begin(), childGroups.end(), m_groupEntry);
		if (it != childGroups.end())
		{
			childGroups.erase(it);
			break;
		}
	}

	m_groupEntry = nullptr;
	m_context->setIndexDirty();
	return true;
}

Ref<IProviderGroup> CompactGroup::createGroup(const std::wstring& groupName)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	if (!m_groupEntry)
		return nullptr;

	Ref<CompactGroupEntry> groupEntry = m_context->getRegistry()->createGroupEntry();
	groupEntry->setName(groupName);

	Ref<CompactGroup> group = new CompactGroup(m_context);
	group->attach(groupEntry);

	m_childGroups.push_back(group);
	m_groupEntry->getChildGroups().push_back(groupEntry);
	m_context->setIndexDirty();
	return group;
}

Ref<IProviderInstance> CompactGroup::createInstance(const std::wstring& instanceName, const Guid& instanceGuid)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	if (!m_groupEntry)
		return nullptr;

	Ref<CompactInstanceEntry> instanceEntry = m_context->getRegistry()->createInstanceEntry();
	instanceEntry->setName(instanceName);
	instanceEntry->setGuid(instanceGuid);

	Ref<CompactInstance> instance = new CompactInstance(m_context);
	instance->setEntry(instanceEntry);

	// Both lists grow in the same order, so a reopened database lists its instances as this one
	// does.
	m_childInstances.push_back(instance);
	m_groupEntry->getChildInstances().push_back(instanceEntry);
	m_context->setIndexDirty();
	return instance;
}

bool CompactGroup::getChildGroups(RefArray<IProviderGroup>& outChildGroups)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	for (CompactGroup* childGroup : m_childGroups)
	{
		if (childGroup->m_groupEntry)
			outChildGroups.push_back(childGroup);
	}
	return true;
}

bool CompactGroup::getChildInstances(RefArray<IProviderInstance>& outChildInstances)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	for (CompactInstance* childInstance : m_childInstances)
	{
		if (childInstance->isBound())
			outChildInstances.push_back(childInstance);
	}
	return true;
}

}
