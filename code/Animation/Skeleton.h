#pragma once

#include <cstdint>
#include "Animation/Bone.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::animation
{

/*! The bones of an articulated figure; a bone's index is its place in the array. Parent indices
 * form a forest: reading refuses a missing bone, a parent past the bones and a cycle of parents,
 * so every chain of parents of a skeleton read from data ends at a root.
 */
class Skeleton : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	uint32_t getBoneCount() const { return m_bones.size(); }

	//! The index must be below the bone count.
	Ref<Bone> getBone(uint32_t index) const { return m_bones[index]; }

	void addBone(Bone* bone) { m_bones.push_back(bone); }

	const RefArray<Bone>& getBones() const { return m_bones; }

private:
	RefArray<Bone> m_bones;
};

}
