#pragma once

#include <cstdint>
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::animation
{

/*! A sparse pose: per animated bone an offset added to its rest position and an orientation
 * applied inside its rest orientation, kept sorted by bone index with at most one entry per index.
 * A bone without an entry keeps its rest frame. Blending addresses bones through a 256-bit mask,
 * so a pose read from data may only name bones 0 to 255.
 */
class Pose : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t MaxBoneIndex = 255;

	struct Entry
	{
		uint32_t index = 0;
		Vector4 offset = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
		Quaternion orientation;

		bool serialize(ISerializer& serializer);
	};

	bool serialize(ISerializer& serializer) override;

	//! The entry's offset, or zero without an entry.
	Vector4 getBoneOffset(uint32_t index) const;

	//! The entry's orientation, or the identity without an entry.
	Quaternion getBoneOrientation(uint32_t index) const;

	//! Stores into the entry, inserting it in order (zero offset, identity) when missing.
	void setBoneOffset(uint32_t index, const Vector4& offset);

	void setBoneOrientation(uint32_t index, const Quaternion& orientation);

	//! Both values at once; appends without a search when the index follows the last entry.
	void setBone(uint32_t index, const Vector4& offset, const Quaternion& orientation);

	//! ORs bit (index & 255) of every entry into the eight words; the caller clears them first.
	void getIndexMask(uint32_t mask[8]) const;

	//! Drops the entries and keeps their storage.
	void clear() { m_bones.resize(0); }

	const AlignedArray<Entry>& getEntries() const { return m_bones; }

	//! The entry of the bone, or null.
	const Entry* getEntry(uint32_t index) const;

	//! The highest bone index named, or -1 for an empty pose.
	int32_t getMaxIndex() const { return m_bones.empty() ? -1 : int32_t(m_bones.back().index); }

private:
	AlignedArray<Entry> m_bones;

	Entry& findOrInsert(uint32_t index);
};

}
