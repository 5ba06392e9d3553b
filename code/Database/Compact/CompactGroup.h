#pragma once

#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Database/Compact/CompactContext.h"
#include "Database/Compact/CompactGroupEntry.h"
#include "Database/Compact/CompactInstance.h"
#include "Database/Provider/IProviderGroup.h"

namespace korvane::db
{

/*! A group of a compact database over its index entry. After its removal the group holds no
 * entry and every operation fails.
 */
class CompactGroup : public IProviderGroup
{
	KORVANE_RTTI_CLASS;

public:
	explicit CompactGroup(CompactContext* context);

	//! Binds the group to its entry and builds the objects of the subtree below it.
	void attach(CompactGroupEntry* groupEntry);

	std::wstring getName() override;

	bool rename(const std::wstring& name) override;

	//! Takes the group's own entry out of the index; its children are removed by the caller first.
	bool remove() override;

	Ref<IProviderGroup> createGroup(const std::wstring& groupName) override;

	Ref<IProviderInstance> createInstance(const std::wstring& instanceName, const Guid& instanceGuid) override;

	//! Appends the child groups that are still in the database, in creation order.
	bool getChildGroups(RefArray<IProviderGroup>& outChildGroups) override;

	//! Appends the child instances that are still in the database, in creation order.
	bool getChildInstances(RefArray<IProviderInstance>& outChildInstances) override;

private:
	Ref<CompactContext> m_context;
	Ref<CompactGroupEntry> m_groupEntry;
	RefArray<CompactGroup> m_childGroups;
	RefArray<CompactInstance> m_childInstances;
};

}
