/*
 * Owns the index entries of a compact database and judges whether an index can be walked without
 * trouble. Creation and removal work on the flat arrays alone; linking an entry into the group
 * tree, or out of it, is up to the caller. Loading checks nothing beyond the serializer's own
 * success, so isSound has to pass before the tree is followed. An index it refuses goes to
 * dismantle, which takes the tree apart without relying on its shape.
 */
#include "Database/Compact/CompactRegistry.h"

#include <set>
#include <unordered_set>
#include <utility>
#include <vector>
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"

namespace korvane::db
{
namespace
{

template <typename T>
bool removeFrom(RefArray<T>& entries, const T* entry)
{
	auto it = entries.find(entries.begin(), entries.end(), entry);
	// Null is refused even when the array holds a null entry, and only the first match is taken
	// out.
	if (!entry || it == entries.end())
		return false;
	entries.erase(it);
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.CompactRegistry", 0, CompactRegistry, ISerializable)

Ref<CompactGroupEntry> CompactRegistry::createGroupEntry()
{
	// The new entry is in the flat array but not yet in the tree: until a parent lists it or it
	// becomes the root, isSound does not visit it.
	Ref<CompactGroupEntry> entry = new CompactGroupEntry();
	m_groupEntries.push_back(entry);
	return entry;
}

Ref<CompactInstanceEntry> CompactRegistry::createInstanceEntry()
{
	Ref<CompactInstanceEntry> entry = new CompactInstanceEntry();
	m_instanceEntries.push_back(entry);
	return entry;
}

Ref<CompactBlockEntry> CompactRegistry::createBlockEntry()
{
	Ref<CompactBlockEntry> entry = new CompactBlockEntry();
	m_blockEntries.push_back(entry);
	return entry;
}

// A parent's child list that still names the group is left unchanged and keeps it alive.
bool CompactRegistry::removeGroupEntry(const CompactGroupEntry* groupEntry)
{
	return removeFrom(m_groupEntries, groupEntry);
}

bool CompactRegistry::removeInstanceEntry(const CompactInstanceEntry* instanceEntry)
{
	return removeFrom(m_instanceEntries, instanceEntry);
}

bool CompactRegistry::removeBlockEntry(const CompactBlockEntry* blockEntry)
{
	return removeFrom(m_blockEntries, blockEntry);
}

bool CompactRegistry::isSound(uint32_t indexBlockId, std::wstring& outReason) const
{
	if (!m_rootGroup)
	{
		outReason = L"index has no root group";
		return false;
	}

	// Groups, instances and blocks share one set of addresses. Block ids need a second set, since
	// two separate entries can carry the same id: with two entries of id 7, the second has a new
	// address but is refused by its id.
	std::unordered_set<const Object*> seen;
	std::unordered_set<uint32_t> blockIds;
	seen.reserve(m_groupEntries.size() + m_instanceEntries.size() + m_blockEntries.size());
	blockIds.reserve(m_blockEntries.size());

	const auto checkBlock = [&](const CompactBlockEntry* block) {
		if (block->getBlockId() == indexBlockId)
		{
			outReason = L"index gives a stream its own block";
			return false;
		}
		if (!seen.insert(block).second || !blockIds.insert(block->getBlockId()).second)
		{
			outReason = L"index shares a block between streams";
			return false;
		}
		return true;
	};

	// Walked with a stack of its own: the depth comes from the file.
	std::vector<std::pair<CompactGroupEntry*, uint32_t>> pending{ { m_rootGroup.ptr(), 0 } };
	// The root counts as seen before the walk, so a descendant that lists it as a child is refused
	// like any other repeat.
	seen.insert(m_rootGroup.ptr());
	while (!pending.empty())
	{
		// The pair is copied out before the pop; a reference into the vector would dangle after
		// it.
		auto [group, depth] = pending.back();
		pending.pop_back();

		for (CompactGroupEntry* child : group->getChildGroups())
		{
			if (!child)
			{
				outReason = L"index lists a null group";
				return false;
			}
			if (!seen.insert(child).second)
			{
				outReason = L"index lists a group twice";
				return false;
			}
			// The root has depth 0, so a group at depth 1000 is accepted and a child of it, at
			// 1001, is refused.
			if (depth + 1 > MaxGroupDepth)
			{
				outReason = L"index nests groups too deep";
				return false;
			}
			pending.push_back({ child, depth + 1 });
		}

		for (CompactInstanceEntry* instance : group->getChildInstances())
		{
			if (!instance)
			{
				outReason = L"index lists a null instance";
				return false;
			}
			if (!seen.insert(instance).second)
			{
				outReason = L"index lists an instance twice";
				return false;
			}
			if (instance->getObjectBlock() && !checkBlock(instance->getObjectBlock()))
				return false;
			for (const auto& [name, block] : instance->getDataBlocks())
			{
				if (!block)
				{
					outReason = L"index lists a null data stream";
					return false;
				}
				if (!checkBlock(block))
					return false;
			}
		}
	}
	return true;
}

void CompactRegistry::dismantle()
{
	std::set<CompactGroupEntry*> seen;
	std::vector<CompactGroupEntry*> pending;
	const auto visit = [&](CompactGroupEntry* group) {
		if (group && seen.insert(group).second)
			pending.push_back(group);
	};

	// Both the root and the flat array are starting points, because in a damaged index a group may
	// be reachable from only one of them.
	visit(m_rootGroup);
	for (CompactGroupEntry* group : m_groupEntries)
		visit(group);

	// These references keep every group alive while the lists are emptied. Without them, clearing
	// one list could free a group still waiting its turn, or set off a chain of nested releases.
	std::vector<Ref<CompactGroupEntry>> groups;
	while (!pending.empty())
	{
		CompactGroupEntry* group = pending.back();
		pending.pop_back();
		groups.push_back(group);
		for (CompactGroupEntry* child : group->getChildGroups())
			visit(child);
	}

	for (CompactGroupEntry* group : groups)
	{
		group->getChildGroups().clear();
		group->getChildInstances().clear();
	}
	m_rootGroup = nullptr;
	m_groupEntries.clear();
	m_instanceEntries.clear();
	m_blockEntries.clear();
}

bool CompactRegistry::serialize(ISerializer& serializer)
{
	if (!(serializer >> ObjectRefMember<CompactGroupEntry>(L"rootGroup", m_rootGroup)))
		return false;
	if (!(serializer >> RefArrayMember<CompactGroupEntry>(L"groupEntries", m_groupEntries)))
		return false;
	if (!(serializer >> RefArrayMember<CompactInstanceEntry>(L"instanceEntries", m_instanceEntries)))
		return false;
	return serializer >> RefArrayMember<CompactBlockEntry>(L"blockEntries", m_blockEntries);
}

}
