/*
 * Serializes a block set and looks up its block and pickup descriptions by index, giving null for
 * an index outside the list.
 */
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Shared/Level/VoxaSet.h"
#include "World/Entity/SpatialEntityData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.VoxaSet", 2, VoxaSet, ISerializable)

VoxaSet::VoxaSet() = default;

VoxaSet::~VoxaSet() = default;

bool VoxaSet::serialize(ISerializer& s)
{
	if (!(s >> RefArrayMember<world::SpatialEntityData>(L"voxaEntities", m_voxaEntities)))
		return false;
	if (!(s >> RefArrayMember<world::SpatialEntityData>(L"pickupEntities", m_pickupEntities)))
		return false;
	return s >> ObjectRefMember<world::SpatialEntityData>(L"playerEntity", m_playerEntity);
}

world::SpatialEntityData* VoxaSet::getVoxaEntity(int32_t index) const
{
	// With three entries, 0 to 2 return a description, while -1 and 3 return null.
	return (index >= 0 && uint32_t(index) < m_voxaEntities.size()) ? m_voxaEntities[uint32_t(index)] : nullptr;
}

world::SpatialEntityData* VoxaSet::getPickupEntity(int32_t index) const
{
	// Negative ids are ordinary input here, since a placed block uses them for having no pickup.
	return (index >= 0 && uint32_t(index) < m_pickupEntities.size()) ? m_pickupEntities[uint32_t(index)] : nullptr;
}

}
