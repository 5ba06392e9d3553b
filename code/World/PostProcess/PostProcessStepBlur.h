#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Vector4.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/PostProcess/PostProcessSource.h"
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::world
{

/*! One direction of a separable blur: taps offsets half a texel off the middle, weighted by a
 * half sine wave whose weights add up to 1. Fewer than two taps give no table, and no instance.
 */
class PostProcessStepBlur : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const override;

	bool serialize(ISerializer& serializer) override;

	//! Offset in x and weight in y of each tap; false for fewer than two taps.
	static bool buildOffsetWeights(int32_t taps, std::vector<Vector4>& outOffsetWeights);

	resource::ResourceRef<render::Shader> m_shader;
	std::vector<PostProcessSource> m_sources;
	Vector4 m_direction;
	int32_t m_taps = 15;
};

}
