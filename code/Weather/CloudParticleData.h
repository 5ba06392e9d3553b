#pragma once

#include <cstdint>
#include "Core/Math/ColorRgba8.h"
#include "Core/Math/Vector4.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::weather
{

/*! How a cloud's particles are generated: their count and radii, the box they fill and the value
 * noise that shapes the cloud's height. A copyable value; density, the colours and the sun's
 * influence travel with it for the shaders' authors but nothing here reads them.
 */
class CloudParticleData : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	uint32_t m_count = 1000;
	float m_radiusMin = 1.0f;
	float m_radiusRange = 2.0f;
	float m_density = 0.001f;
	ColorRgba8 m_haloColor = ColorRgba8(128, 128, 128, 255);
	ColorRgba8 m_skyColor = ColorRgba8(255, 255, 255, 255);
	ColorRgba8 m_groundColor = ColorRgba8(0, 0, 0, 255);
	float m_sunInfluence = 1.0f;
	Vector4 m_size = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
	int32_t m_octaves = 8;
	float m_persistence = 0.8f;
	float m_noiseScale = 1.0f;
};

}
