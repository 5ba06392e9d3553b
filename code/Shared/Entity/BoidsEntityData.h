#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::world
{
class IEntityBuilder;
}

namespace game
{

class BoidsEntity;

//! A small flock around the description's transform, one visual per boid from a shared description.
class BoidsEntityData : public korvane::world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	//! Counts beyond this are refused: every boid looks at every other one each update.
	static constexpr uint32_t MaxBoidCount = 4096;

	bool serialize(korvane::ISerializer& s) override;

	//! The flock with one visual per boid (null where the description makes no spatial entity); null for too many boids.
	korvane::Ref<BoidsEntity> createEntity(korvane::world::IEntityBuilder* builder) const;

	korvane::Ref<korvane::world::SpatialEntityData> m_boidEntityData;
	uint32_t m_boidCount = 0;
	korvane::Vector4 m_spawnPositionDiagonal = korvane::Vector4(1.0f, 1.0f, 1.0f, 0.0f);
	korvane::Vector4 m_spawnVelocityDiagonal = korvane::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	float m_followForce = 0.0f;
	float m_repelDistance = 0.0f;
	float m_repelForce = 0.0f;
	float m_matchVelocityStrength = 0.0f;
	float m_centerForce = 0.0f;
	float m_maxVelocity = 0.0f;
};

}
