/*
 * Draws one pass of a blur whose tap table is worked out on the CPU. create() builds the table and
 * binds the shader, and gives no instance if either fails. The instance then keeps the finished
 * table and sends it with the direction, the sources and the far distance at each draw.
 */
#include <cmath>
#include "Core/Math/Frustum.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Render/ParameterHandle.h"
#include "Render/ScreenRenderer.h"
#include "Render/VertexBuffer.h"
#include "Resource/Member.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessStepBlur.h"

namespace korvane::world
{
namespace
{

class BlurInstance : public PostProcessStep::Instance
{
public:
	BlurInstance(const PostProcessStepBlur* step, const resource::ResourceRef<render::Shader>& shader, std::vector<Vector4>&& offsetWeights)
	:	m_step(step)
	,	m_shader(shader)
	,	m_sources(resolveSources(step->m_sources))
	,	m_offsetWeights(std::move(offsetWeights))
	,	m_handleOffsetWeights(render::getParameterHandle(L"GaussianOffsetWeights"))
	,	m_handleDirection(render::getParameterHandle(L"Direction"))
	,	m_handleViewFar(render::getParameterHandle(L"ViewFar"))
	{
	}

	void destroy() override {}

	void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer* screenRenderer, const PostProcessParams& params) override
	{
		resource::ResourceRef<render::Shader> shader = m_shader;
		if (!shader.validate())
			return;

		// Applied first, so that the step's own values set below win where both name the same
		// parameter.
		postProcess->applyParameters(shader.get());
		bindSources(postProcess, shader.get(), m_sources);
		shader.get()->setVectorArrayParameter(m_handleOffsetWeights, m_offsetWeights.data(), int32_t(m_offsetWeights.size()));
		shader.get()->setVectorParameter(m_handleDirection, m_step->m_direction);
		shader.get()->setFloatParameter(m_handleViewFar, params.viewFrustum.getFarZ());
		screenRenderer->draw(renderView, shader.get());
	}

private:
	// Owning reference: the direction is read from the step at each draw, so the step must live as
	// long as the instance.
	Ref<const PostProcessStepBlur> m_step;
	resource::ResourceRef<render::Shader> m_shader;
	std::vector<PostProcessSourceHandles> m_sources;
	std::vector<Vector4> m_offsetWeights;
	int32_t m_handleOffsetWeights;
	int32_t m_handleDirection;
	int32_t m_handleViewFar;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepBlur", 1, PostProcessStepBlur, PostProcessStep)

bool PostProcessStepBlur::buildOffsetWeights(int32_t taps, std::vector<Vector4>& outOffsetWeights)
{
	// One tap would divide by zero below, and none leaves nothing to normalise.
	if (taps < 2)
		return false;

	const float Pi = 3.1415927f;
	// The angles start at d and end at Pi - d, which keeps the outer taps from getting a weight of
	// zero. For 3 taps c is 0.5, d is Pi/4 and span is Pi/2, so the angles are Pi/4, Pi/2 and
	// 3Pi/4.
	const float c = 1.0f / float(taps - 1);
	const float d = c * Pi * 0.5f;
	const float span = Pi - 2.0f * d;

	outOffsetWeights.resize(size_t(taps));
	float sum = 0.0f;
	for (int32_t i = 0; i < taps; ++i)
	{
		const float angle = float(i) * c * span + d;
		const float weight = std::sin(angle);
		// With 3 taps the offsets are -1.5, -0.5 and 0.5, and the raw weights about 0.707, 1 and
		// 0.707.
		outOffsetWeights[size_t(i)] = Vector4(float(i) - float(taps) * 0.5f, weight, 0.0f, 0.0f);
		sum += weight;
	}

	// Scales only the weight and leaves the offset in x alone. The 3 taps above sum to about 2.414
	// and end up as 0.293, 0.414 and 0.293.
	const Vector4 scale(1.0f, 1.0f / sum, 1.0f, 1.0f);
	for (Vector4& entry : outOffsetWeights)
		entry *= scale;
	return true;
}

Ref<PostProcessStep::Instance> PostProcessStepBlur::create(resource::IResourceManager* resourceManager, render::IRenderSystem*) const
{
	std::vector<Vector4> offsetWeights;
	// The tap count comes from stored data, so it is checked before the shader is bound.
	if (!buildOffsetWeights(m_taps, offsetWeights))
		return nullptr;

	resource::ResourceRef<render::Shader> shader;
	if (!bindStepShader(resourceManager, m_shader, shader))
		return nullptr;
	return new BlurInstance(this, shader, std::move(offsetWeights));
}

bool PostProcessStepBlur::serialize(ISerializer& serializer)
{
	if (!(serializer >> resource::Member<render::Shader>(L"shader", m_shader)) ||
		!(serializer >> VectorMember<PostProcessSource, ValueObjectMember<PostProcessSource>>(L"sources", m_sources)) ||
		!(serializer >> Member<Vector4>(L"direction", m_direction)))
		return false;
	// Version 0 data has no tap count and leaves m_taps as it was, 15 in a new object.
	if (serializer.getVersion() >= 1)
		return serializer >> Member<int32_t>(L"taps", m_taps);
	return true;
}

}
