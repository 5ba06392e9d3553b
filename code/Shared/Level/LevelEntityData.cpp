/*
 * Passes a level's stored description through a serializer, one named member at a time.
 * LevelEntityData handles its base class first and then its own members, and the array of placed
 * blocks calls PlacedVoxa::serialize for each element. Both methods stop at the first member that
 * fails and return false, leaving the later members untouched.
 */
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/TransformMember.h"
#include "Resource/Member.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/VoxaSet.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.LevelEntityData", 15, LevelEntityData, world::SpatialEntityData)

bool LevelEntityData::PlacedVoxa::serialize(ISerializer& s)
{
	if (!(s >> TransformMember(L"Transform", m_transform)))
		return false;
	if (!(s >> Member<int32_t>(L"voxaInstanceId", m_voxaInstanceId)))
		return false;
	if (!(s >> Member<bool>(L"voxaSwitchedOn", m_voxaSwitchedOn)))
		return false;
	if (!(s >> Member<int32_t>(L"pickupUpInstanceId", m_pickupUpInstanceId)))
		return false;
	if (!(s >> Member<int32_t>(L"pickupDownInstanceId", m_pickupDownInstanceId)))
		return false;
	if (!(s >> Member<int32_t>(L"voxaRotation", m_voxaRotation)))
		return false;
	if (!(s >> Member<int32_t>(L"instanceUpRotation", m_instanceUpRotation)))
		return false;
	if (!(s >> Member<int32_t>(L"instanceDownRotation", m_instanceDownRotation)))
		return false;
	if (!(s >> Member<int32_t>(L"voxaFlip", m_voxaRandomFlip)))
		return false;
	// The second entry of this name; exchanging it with the one above would swap the two flip
	// values in existing levels.
	if (!(s >> Member<int32_t>(L"voxaFlip", m_voxaFlip)))
		return false;
	// One entry per array element, so the array's length is part of the stored layout.
	for (float& randomNumber : m_randomNumbers)
	{
		if (!(s >> Member<float>(L"randomNumber", randomNumber)))
			return false;
	}
	return true;
}

LevelEntityData::LevelEntityData()
:	m_voxaSet(Guid(L"{586C7B93-5FF7-E348-A551-02A1E6E0C517}"))
{
}

LevelEntityData::~LevelEntityData() = default;

bool LevelEntityData::serialize(ISerializer& s)
{
	if (!world::SpatialEntityData::serialize(s))
		return false;
	// Stored as a bare Guid, unlike the block set below, which is a resource reference.
	if (!(s >> Member<Guid>(L"script", m_script)))
		return false;
	if (!(s >> resource::Member<VoxaSet>(L"voxaSet", m_voxaSet)))
		return false;
	if (!(s >> TransformMember(L"playerTransform", m_playerTransform)))
		return false;
	if (!(s >> AlignedArrayMember<PlacedVoxa>(L"voxas", m_voxas)))
		return false;
	return s >> Member<bool>(L"levelPreviewActive", m_levelPreviewActive);
}

}
