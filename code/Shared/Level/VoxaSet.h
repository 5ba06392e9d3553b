#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::world
{
class SpatialEntityData;
}

namespace game
{

/*! The block set of a level: the descriptions of its block kinds and pickup kinds, indexed by
 * the placed blocks' ids, and the description of the ball.
 */
class VoxaSet : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	VoxaSet();

	~VoxaSet() override;

	bool serialize(korvane::ISerializer& s) override;

	//! The block description at the index; null when the index is outside "voxaEntities".
	korvane::world::SpatialEntityData* getVoxaEntity(int32_t index) const;

	//! The pickup description at the index; null when the index is outside "pickupEntities".
	korvane::world::SpatialEntityData* getPickupEntity(int32_t index) const;

	korvane::RefArray<korvane::world::SpatialEntityData> m_voxaEntities;
	korvane::RefArray<korvane::world::SpatialEntityData> m_pickupEntities;
	korvane::Ref<korvane::world::SpatialEntityData> m_playerEntity;
};

}
