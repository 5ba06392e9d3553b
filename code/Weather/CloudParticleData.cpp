/*
 * Reads and writes the generation settings of a cloud's particles as one chain of named members.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Weather/CloudParticleData.h"

namespace korvane::weather
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.weather.CloudParticleData", 0, CloudParticleData, ISerializable)

bool CloudParticleData::serialize(ISerializer& serializer)
{
	const float maxLimit = Member<float>::MaxLimit;
	// A failing member ends the chain and leaves the later ones untouched. Count and octaves carry
	// no limits here: CloudParticleCluster::create refuses counts above 65536, and its noise uses
	// at most 32 octaves. Size may be negative, since the cluster's box takes absolute values.
	return serializer >> Member<uint32_t>(L"count", m_count) &&
		serializer >> Member<float>(L"radiusMin", m_radiusMin, 0.0f, maxLimit) &&
		serializer >> Member<float>(L"radiusRange", m_radiusRange, 0.0f, maxLimit) &&
		serializer >> Member<float>(L"density", m_density, 0.0f, 1.0f) &&
		serializer >> Member<ColorRgba8>(L"haloColor", m_haloColor) &&
		serializer >> Member<ColorRgba8>(L"skyColor", m_skyColor) &&
		serializer >> Member<ColorRgba8>(L"groundColor", m_groundColor) &&
		serializer >> Member<float>(L"sunInfluence", m_sunInfluence, 0.0f, 1.0f) &&
		serializer >> Member<Vector4>(L"size", m_size) &&
		serializer >> Member<int32_t>(L"octaves", m_octaves) &&
		serializer >> Member<float>(L"persistence", m_persistence) &&
		serializer >> Member<float>(L"noiseScale", m_noiseScale);
}

}
