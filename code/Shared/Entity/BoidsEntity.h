#pragma once

#include <cstdint>
#include "Core/Math/Aabb.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/RefArray.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::world
{
class WorldContext;
class WorldRenderView;
}

namespace game
{

/*! A flock drifting around the translation of its transform: each update moves the boids in
 * index order by cohesion, separation, alignment and a pull to the centre under a speed limit,
 * and points each boid's visual along its velocity. Every flock spawns from the same seed, so
 * the same data always flies the same way.
 *
 * A flock of one has no others to average over and feels only the centre; a boid at rest keeps
 * resting and faces +Z; a boid flying straight up or down takes +X as its right axis.
 */
class BoidsEntity : public korvane::world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	struct alignas(16) Boid
	{
		korvane::Vector4 position;
		korvane::Vector4 velocity;
	};

	struct Settings
	{
		korvane::Vector4 spawnPositionDiagonal = korvane::Vector4(1.0f, 1.0f, 1.0f, 0.0f);
		korvane::Vector4 spawnVelocityDiagonal = korvane::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
		float followForce = 0.0f;
		float repelDistance = 0.0f;
		float repelForce = 0.0f;
		float matchVelocityStrength = 0.0f;
		float centerForce = 0.0f;
		float maxVelocity = 0.0f;
	};

	//! One boid per entity (entities may be null), spawned on the ellipsoid around the transform.
	BoidsEntity(const korvane::RefArray<korvane::world::SpatialEntity>& boidEntities, const korvane::Transform& transform, const Settings& settings);

	~BoidsEntity() override;

	//! Destroys every boid's visual.
	void destroy() override;

	void update(const korvane::world::EntityUpdate* update) override;

	//! Moves the centre the flock is pulled to; the boids stay where they are.
	void setTransform(const korvane::Transform& transform) override;

	bool getTransform(korvane::Transform& outTransform) const override;

	//! The boids' positions in the flock's own space; empty without boids.
	korvane::Aabb getBoundingBox() const override;

	//! Each boid's visual through the renderer registered for its type.
	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView);

	const korvane::AlignedArray<Boid>& getBoids() const { return m_boids; }

	const korvane::RefArray<korvane::world::SpatialEntity>& getBoidEntities() const { return m_boidEntities; }

	//! Rotation whose Z axis is the direction of the velocity.
	static korvane::Quaternion headingOf(const korvane::Vector4& velocity);

private:
	korvane::RefArray<korvane::world::SpatialEntity> m_boidEntities;
	korvane::AlignedArray<Boid> m_boids;
	korvane::Transform m_transform;
	float m_followForce;
	float m_repelDistance;
	float m_repelForce;
	float m_matchVelocityStrength;
	float m_centerForce;
	float m_maxVelocity;
};

}
