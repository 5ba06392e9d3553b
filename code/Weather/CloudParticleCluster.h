#pragma once

#include <cstdint>
#include "Core/Math/Aabb.h"
#include "Core/Memory/AlignedArray.h"
#include "Weather/CloudParticle.h"

namespace korvane::weather
{

class CloudParticleData;

/*! The particles of one cloud and the box that holds them. Generation is deterministic: every
 * create starts a generator seeded with 5489, so equal descriptions give equal clusters. The box
 * encloses the whole range the particles can take, drift included, widened by twice the largest
 * radius so that every particle's quad lies inside it.
 */
class CloudParticleCluster
{
public:
	//! More particles than this are refused: a count read from damaged data must not fill memory.
	static constexpr uint32_t MaxParticleCount = 65536;

	//! More octaves only add frequencies beyond what a float position can resolve.
	static constexpr int32_t MaxOctaves = 32;

	//! Builds the particles and the box; false, with an error line, only for too many particles.
	bool create(const CloudParticleData& particleData);

	//! Drifts every particle along +X, wrapping at the box's side, and turns it.
	void update(const CloudParticleData& particleData, float deltaTime);

	const Aabb& getBoundingBox() const { return m_boundingBox; }

	const AlignedArray<CloudParticle>& getParticles() const { return m_particles; }

	//! The octave sum of the value noise at (u, v) that gives a particle its height.
	static float noise(const CloudParticleData& particleData, float u, float v);

private:
	Aabb m_boundingBox;
	AlignedArray<CloudParticle> m_particles;
};

}
