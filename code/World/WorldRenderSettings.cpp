/*
 * Serializes the world render settings across format versions 0 to 5. Members that came later are
 * read only from data new enough to hold them, and otherwise keep the value they had before the
 * call.
 */
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"
#include "World/WorldRenderSettings.h"

namespace korvane::world
{
namespace
{

// The entry with the null name ends the table, so new kinds go above it.
const EnumMember<WorldRenderSettings::ShadowProjection>::Key c_shadowProjectionKeys[] = {
	{ L"SpBox", WorldRenderSettings::SpBox },
	{ L"SpLiSP", WorldRenderSettings::SpLiSP },
	{ L"SpTrapezoid", WorldRenderSettings::SpTrapezoid },
	{ L"SpUniform", WorldRenderSettings::SpUniform },
	{ nullptr, WorldRenderSettings::SpBox }
};

const EnumMember<WorldRenderSettings::ShadowQuality>::Key c_shadowQualityKeys[] = {
	{ L"SqNoFilter", WorldRenderSettings::SqNoFilter },
	{ L"SqLow", WorldRenderSettings::SqLow },
	{ L"SqMedium", WorldRenderSettings::SqMedium },
	{ L"SqHigh", WorldRenderSettings::SqHigh },
	{ nullptr, WorldRenderSettings::SqNoFilter }
};

}

// The number is the current format version; a new member needs a higher one and a matching version
// test in serialize.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.WorldRenderSettings", 5, WorldRenderSettings, ISerializable)

bool WorldRenderSettings::serialize(ISerializer& serializer)
{
	constexpr float Max = Member<float>::MaxLimit;
	const int32_t version = serializer.getVersion();

	// Settings have always been accepted whatever a member reports.
	serializer >> Member<float>(L"viewNearZ", m_viewNearZ, 0.0f, Max);
	serializer >> Member<float>(L"viewFarZ", m_viewFarZ, 0.0f, Max);
	serializer >> Member<bool>(L"depthPassEnabled", m_depthPassEnabled);
	if (version >= 1)
		serializer >> Member<bool>(L"velocityPassEnable", m_velocityPassEnable);
	serializer >> Member<bool>(L"shadowsEnabled", m_shadowsEnabled);
	// Version 4 data, for example, has a shadow quality but no projection, so m_shadowsProjection
	// stays unchanged.
	if (version >= 5)
		serializer >> EnumMember<ShadowProjection>(L"shadowsProjection", m_shadowsProjection, c_shadowProjectionKeys);
	if (version >= 4)
		serializer >> EnumMember<ShadowQuality>(L"shadowsQuality", m_shadowsQuality, c_shadowQualityKeys);
	if (version >= 3)
		serializer >> Member<bool>(L"ssaoEnabled", m_ssaoEnabled);
	// Only versions 0 and 1 hold these two members, placed between the switches and shadowFarZ;
	// newer data goes straight on to shadowFarZ.
	if (version <= 1)
	{
		// Cascaded shadows are gone; their members are read past and dropped.
		int32_t cascadingSlices = 0;
		float cascadingLambda = 0.0f;
		serializer >> Member<int32_t>(L"shadowCascadingSlices", cascadingSlices);
		serializer >> Member<float>(L"shadowCascadingLambda", cascadingLambda, 0.0f, 1.0f);
	}
	serializer >> Member<float>(L"shadowFarZ", m_shadowFarZ, 0.0f, Max);
	serializer >> Member<int32_t>(L"shadowMapResolution", m_shadowMapResolution);
	// Unlike the distances, the bias may be negative, so its range extends both ways.
	serializer >> Member<float>(L"shadowMapBias", m_shadowMapBias, -Max, Max);
	return true;
}

}
