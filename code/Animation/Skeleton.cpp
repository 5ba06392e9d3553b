/*
 * Loads and saves a skeleton's bone array and, on reading, rejects arrays whose parent links
 * cannot be followed. The check first proves that each bone exists and each parent index is in
 * range, and only then walks the chains, since the walk indexes by those parents unchecked.
 */
#include <vector>
#include "Animation/Skeleton.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RefArrayMember.h"

namespace korvane::animation
{
namespace
{

//! False, with one error line, for bones the evaluation could not follow to a root.
bool checkBones(const RefArray<Bone>& bones)
{
	const uint32_t count = bones.size();
	for (uint32_t i = 0; i < count; ++i)
	{
		if (!bones[i])
		{
			log::error << L"Skeleton load failed; bone " << i << L" is missing" << Endl;
			return false;
		}
		// A negative parent marks a root, so only the upper bound is tested.
		const int32_t parent = bones[i]->getParent();
		if (parent >= 0 && uint32_t(parent) >= count)
		{
			log::error << L"Skeleton load failed; bone " << i << L" names parent " << parent << L" of " << count << L" bones" << Endl;
			return false;
		}
	}

	// 0 unvisited, 1 on the chain being walked, 2 known to end at a root.
	std::vector<uint8_t> state(count, 0);
	std::vector<uint32_t> chain;
	for (uint32_t i = 0; i < count; ++i)
	{
		chain.clear();
		int32_t at = int32_t(i);
		while (at >= 0 && state[at] == 0)
		{
			state[at] = 1;
			chain.push_back(uint32_t(at));
			at = bones[uint32_t(at)]->getParent();
		}
		// Chains finished earlier are already marked 2, so a 1 here belongs to this very walk.
		// With parents 0→1 and 1→0, the walk marks both and comes back to bone 0.
		if (at >= 0 && state[at] == 1)
		{
			log::error << L"Skeleton load failed; parents of bone " << uint32_t(at) << L" form a cycle" << Endl;
			return false;
		}
		// Later walks stop at these bones, so each bone is walked once.
		for (uint32_t bone : chain)
			state[bone] = 2;
	}
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.animation.Skeleton", 0, Skeleton, ISerializable)

bool Skeleton::serialize(ISerializer& serializer)
{
	if (!(serializer >> RefArrayMember<Bone>(L"bones", m_bones)))
		return false;
	if (serializer.getDirection() == Direction::Read && !checkBones(m_bones))
		return false;
	return true;
}

}
