/*
 * Holds the plain description of an ocean, which is filled by serialize() or by the setters and
 * read back through the getters. Resources are set by Guid, and the waves are edited in place
 * through getWaves().
 */
#pragma once

#include "Core/Math/Vector2.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "Terrain/Heightfield.h"
#include "World/Entity/EntityData.h"

namespace korvane::terrain
{

//! Describes an ocean: the terrain under it, its shader, the water plane's altitude and 32 waves.
class OceanEntityData : public world::EntityData
{
	KORVANE_RTTI_CLASS;

public:
	// Sizes m_waves here and the wave array of OceanEntity, so both change together.
	static constexpr int32_t WaveCount = 32;

	struct Wave
	{
		Vector2 direction;
		float amplitude = 0.0f;
		float phase = 0.0f;

		bool serialize(ISerializer& serializer);
	};

	bool serialize(ISerializer& serializer) override;

	const resource::ResourceRef<Heightfield>& getHeightfield() const { return m_heightfield; }

	void setHeightfield(const Guid& heightfield) { m_heightfield = heightfield; }

	const resource::ResourceRef<render::Shader>& getShader() const { return m_shader; }

	void setShader(const Guid& shader) { m_shader = shader; }

	float getAltitude() const { return m_altitude; }

	void setAltitude(float altitude) { m_altitude = altitude; }

	const Wave* getWaves() const { return m_waves; }

	// Points at the first of WaveCount records inside this object; indices must stay below
	// WaveCount, and the pointer dies with the object.
	Wave* getWaves() { return m_waves; }

private:
	resource::ResourceRef<Heightfield> m_heightfield;
	resource::ResourceRef<render::Shader> m_shader;
	float m_altitude = 0.0f;
	Wave m_waves[WaveCount];
};

}
