#pragma once

#include <cstdint>
#include "Core/Serialization/ISerializable.h"

namespace korvane::world
{

//! How a scene is drawn: view distances, the passes run and how shadows are projected and filtered.
class WorldRenderSettings : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	enum ShadowProjection : int32_t
	{
		SpBox = 0,
		SpLiSP = 1,
		SpTrapezoid = 2,
		SpUniform = 3
	};

	enum ShadowQuality : int32_t
	{
		SqNoFilter = 0,
		SqLow = 1,
		SqMedium = 2,
		SqHigh = 3
	};

	bool serialize(ISerializer& serializer) override;

	float m_viewNearZ = 1.0f;
	float m_viewFarZ = 100.0f;
	bool m_depthPassEnabled = true;
	bool m_velocityPassEnable = false;
	bool m_shadowsEnabled = false;
	ShadowProjection m_shadowsProjection = SpUniform;
	ShadowQuality m_shadowsQuality = SqMedium;
	bool m_ssaoEnabled = false;
	float m_shadowFarZ = 100.0f;
	int32_t m_shadowMapResolution = 1024;
	float m_shadowMapBias = 0.001f;
};

}
