/*
 * Loads the description of a flock and builds the flock from it. serialize handles the base
 * description first, then the settings by name, and stops at the first failure. createEntity
 * checks the count, lets the builder make a visual per boid from one shared description and copies
 * the settings by value, so later changes here do not reach a flock already made.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Shared/Entity/BoidsEntity.h"
#include "Shared/Entity/BoidsEntityData.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/SpatialEntity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.BoidsEntityData", 0, BoidsEntityData, world::SpatialEntityData)

bool BoidsEntityData::serialize(ISerializer& s)
{
	if (!world::SpatialEntityData::serialize(s))
		return false;
	if (!(s >> ObjectRefMember<world::SpatialEntityData>(L"boidEntityData", m_boidEntityData)))
		return false;
	if (!(s >> Member<uint32_t>(L"boidCount", m_boidCount)))
		return false;
	if (!(s >> Member<Vector4>(L"spawnPositionDiagonal", m_spawnPositionDiagonal)))
		return false;
	if (!(s >> Member<Vector4>(L"spawnVelocityDiagonal", m_spawnVelocityDiagonal)))
		return false;
	if (!(s >> Member<float>(L"followForce", m_followForce)))
		return false;
	if (!(s >> Member<float>(L"repelDistance", m_repelDistance)))
		return false;
	if (!(s >> Member<float>(L"repelForce", m_repelForce)))
		return false;
	if (!(s >> Member<float>(L"matchVelocityStrength", m_matchVelocityStrength)))
		return false;
	if (!(s >> Member<float>(L"centerForce", m_centerForce)))
		return false;
	return s >> Member<float>(L"maxVelocity", m_maxVelocity);
}

Ref<BoidsEntity> BoidsEntityData::createEntity(world::IEntityBuilder* builder) const
{
	// Refused before a visual is made. The cost grows with the square of the count: at 4096 boids,
	// each of the two neighbour loops in the flock's update makes 4096 * 4095, about 16.8 million,
	// visits.
	if (m_boidCount > MaxBoidCount)
	{
		log::error << L"Boids entity failed; " << m_boidCount << L" boids, at most " << MaxBoidCount << L" allowed" << Endl;
		return nullptr;
	}

	RefArray<world::SpatialEntity> boidEntities;
	for (uint32_t i = 0; i < m_boidCount; ++i)
	{
		Ref<world::Entity> entity = builder ? builder->create(m_boidEntityData) : nullptr;
		// Null is stored as well, for instance without a builder: the flock makes one boid per
		// array element, so skipping it would shrink the flock and shift the later visuals.
		boidEntities.push_back(checkedCast<world::SpatialEntity>(entity.ptr()));
	}

	BoidsEntity::Settings settings;
	settings.spawnPositionDiagonal = m_spawnPositionDiagonal;
	settings.spawnVelocityDiagonal = m_spawnVelocityDiagonal;
	settings.followForce = m_followForce;
	settings.repelDistance = m_repelDistance;
	settings.repelForce = m_repelForce;
	settings.matchVelocityStrength = m_matchVelocityStrength;
	settings.centerForce = m_centerForce;
	settings.maxVelocity = m_maxVelocity;
	return new BoidsEntity(boidEntities, m_transform, settings);
}

}
