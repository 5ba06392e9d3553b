#pragma once

#include <string>
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"
#include "Database/Compact/CompactBlockEntry.h"
#include "Database/Compact/CompactGroupEntry.h"
#include "Database/Compact/CompactInstanceEntry.h"

namespace korvane::db
{

/*! The whole index of a compact database: the group tree from its root, and every group,
 * instance and block entry in creation order. The tree and the flat arrays share the entries.
 */
class CompactRegistry : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! Group trees nest no deeper: deeper ones come only from damaged files.
	static constexpr uint32_t MaxGroupDepth = 1000;

	Ref<CompactGroupEntry> createGroupEntry();

	Ref<CompactInstanceEntry> createInstanceEntry();

	//! The caller sets the block id.
	Ref<CompactBlockEntry> createBlockEntry();

	bool removeGroupEntry(const CompactGroupEntry* groupEntry);

	bool removeInstanceEntry(const CompactInstanceEntry* instanceEntry);

	bool removeBlockEntry(const CompactBlockEntry* blockEntry);

	void setRootGroup(CompactGroupEntry* rootGroup) { m_rootGroup = rootGroup; }

	CompactGroupEntry* getRootGroup() const { return m_rootGroup; }

	const RefArray<CompactGroupEntry>& getGroupEntries() const { return m_groupEntries; }

	const RefArray<CompactInstanceEntry>& getInstanceEntries() const { return m_instanceEntries; }

	const RefArray<CompactBlockEntry>& getBlockEntries() const { return m_blockEntries; }

	/*! Whether the tree below the root can be used as it is: no null entry, no entry reached
	 * twice (which a damaged file can make into a cycle), no block of the index's id, no group
	 * deeper than MaxGroupDepth. The reason of a refusal goes to `outReason`.
	 */
	bool isSound(uint32_t indexBlockId, std::wstring& outReason) const;

	/*! Empties every group's child lists, so that an index refused by isSound can be released
	 * without following a cycle or a chain of any depth.
	 */
	void dismantle();

	bool serialize(ISerializer& serializer) override;

private:
	Ref<CompactGroupEntry> m_rootGroup;
	RefArray<CompactGroupEntry> m_groupEntries;
	RefArray<CompactInstanceEntry> m_instanceEntries;
	RefArray<CompactBlockEntry> m_blockEntries;
};

}
