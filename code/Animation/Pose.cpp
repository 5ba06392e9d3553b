/*
 * Keeps a sparse set of bone offsets and orientations in an array sorted by bone index. Lookups
 * rely on that order for binary search, and setters keep it by going through one find-or-insert
 * step. Loading checks the indices and then restores order and uniqueness, since stored data may
 * have neither.
 */
#include <algorithm>
#include "Animation/Pose.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::animation
{
namespace
{

bool byIndex(const Pose::Entry& entry, uint32_t index)
{
	return entry.index < index;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.animation.Pose", 0, Pose, ISerializable)

bool Pose::Entry::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<uint32_t>(L"index", index)))
		return false;
	if (!(serializer >> Member<Vector4>(L"offset", offset)))
		return false;
	return serializer >> Member<Quaternion>(L"orientation", orientation);
}

bool Pose::serialize(ISerializer& serializer)
{
	if (!(serializer >> AlignedArrayMember<Entry>(L"bones", m_bones)))
		return false;
	// Checking and sorting are for loaded data only; writing leaves the entries as they are.
	if (serializer.getDirection() != Direction::Read)
		return true;

	// Blending sees only the low eight bits of an index: a higher one would pose another bone.
	for (const Entry& entry : m_bones)
	{
		if (entry.index > MaxBoneIndex)
		{
			log::error << L"Pose load failed; bone index " << entry.index << L" beyond " << MaxBoneIndex << Endl;
			// A failed load leaves an empty pose, not a partly checked one.
			m_bones.resize(0);
			return false;
		}
	}

	// Lookups search by index: put stored entries in order, a repeated index keeping the later one.
	std::stable_sort(m_bones.begin(), m_bones.end(), [](const Entry& a, const Entry& b) { return a.index < b.index; });
	// Compacts in place; kept never passes i, so no unread entry is overwritten. Indices 3, 5, 5,
	// 9 become 3, 5, 9 with the second 5 winning, because the stable sort kept the stored order of
	// equals.
	uint32_t kept = 0;
	for (uint32_t i = 0; i < m_bones.size(); ++i)
	{
		if (kept > 0 && m_bones[kept - 1].index == m_bones[i].index)
			m_bones[kept - 1] = m_bones[i];
		else
			m_bones[kept++] = m_bones[i];
	}
	m_bones.resize(kept);
	return true;
}

const Pose::Entry* Pose::getEntry(uint32_t index) const
{
	const Entry* it = std::lower_bound(m_bones.begin(), m_bones.end(), index, byIndex);
	return (it != m_bones.end() && it->index == index) ? it : nullptr;
}

// The returned reference points into the array, so use it before the next insertion, which may
// move the entries.
Pose::Entry& Pose::findOrInsert(uint32_t index)
{
	// Filling a pose in rising bone order always ends here and needs no search.
	if (m_bones.empty() || m_bones.back().index < index)
	{
		Entry entry;
		entry.index = index;
		m_bones.push_back(entry);
		return m_bones.back();
	}
	Entry* it = std::lower_bound(m_bones.begin(), m_bones.end(), index, byIndex);
	if (it != m_bones.end() && it->index == index)
		return *it;
	Entry entry;
	entry.index = index;
	// The search stopped at the first higher index, so inserting before it keeps the array sorted.
	return *m_bones.insert(it, &entry, &entry + 1);
}

Vector4 Pose::getBoneOffset(uint32_t index) const
{
	const Entry* entry = getEntry(index);
	return entry ? entry->offset : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

Quaternion Pose::getBoneOrientation(uint32_t index) const
{
	const Entry* entry = getEntry(index);
	return entry ? entry->orientation : Quaternion::identity();
}

void Pose::setBoneOffset(uint32_t index, const Vector4& offset)
{
	findOrInsert(index).offset = offset;
}

void Pose::setBoneOrientation(uint32_t index, const Quaternion& orientation)
{
	findOrInsert(index).orientation = orientation;
}

void Pose::setBone(uint32_t index, const Vector4& offset, const Quaternion& orientation)
{
	Entry& entry = findOrInsert(index);
	entry.offset = offset;
	entry.orientation = orientation;
}

void Pose::getIndexMask(uint32_t mask[8]) const
{
	for (const Entry& entry : m_bones)
	{
		// Index 37 sets bit 5 of word 1: 37 / 32 is 1 and 37 % 32 is 5.
		const uint32_t bit = entry.index & 255;
		mask[bit / 32] |= 1u << (bit % 32);
	}
}

}
