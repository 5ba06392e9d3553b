#pragma once

#include <cstdint>
#include "Core/Guid.h"
#include "Core/Math/Transform.h"
#include "Core/Memory/AlignedArray.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/SpatialEntityData.h"

namespace game
{

class VoxaSet;

/*! The stored description of a level: its script, its block set, the ball's start and every
 * placed block in level order.
 */
class LevelEntityData : public korvane::world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	/*! One placed block. Two members are stored under the name "voxaFlip" and three under
	 * "randomNumber": they are told apart by their order alone.
	 */
	class alignas(16) PlacedVoxa
	{
	public:
		bool serialize(korvane::ISerializer& s);

		korvane::Transform m_transform;
		//! Index into the block set's "voxaEntities".
		int32_t m_voxaInstanceId = 0;
		bool m_voxaSwitchedOn = false;
		//! Indices into the block set's "pickupEntities"; negative for none.
		int32_t m_pickupUpInstanceId = -1;
		int32_t m_pickupDownInstanceId = -1;
		//! Quarter turns about the up axis.
		int32_t m_voxaRotation = 0;
		int32_t m_instanceUpRotation = 0;
		int32_t m_instanceDownRotation = 0;
		//! Used only by block kinds that may be flipped at random.
		int32_t m_voxaRandomFlip = 0;
		int32_t m_voxaFlip = 0;
		float m_randomNumbers[3] = { 0.0f, 0.0f, 0.0f };
	};

	LevelEntityData();

	~LevelEntityData() override;

	bool serialize(korvane::ISerializer& s) override;

	//! The level script's asset; the level entity binds it.
	korvane::Guid m_script;
	korvane::resource::ResourceRef<VoxaSet> m_voxaSet;
	korvane::Transform m_playerTransform;
	korvane::AlignedArray<PlacedVoxa> m_voxas;
	bool m_levelPreviewActive = true;
};

}
