/*
 * Draws a screen pass whose shader gets a frame, a depth target, 32 random offsets and a texture
 * of random normals. create binds the shader and makes both tables from one seeded generator, then
 * hands them to an instance, so a run only sets parameters and draws. The instance resolves its
 * parameter handles once, at construction, and keeps its texture until destroy.
 */
#include "Core/Math/Random.h"
#include "Core/Serialization/ISerializer.h"
#include "Render/ISimpleTexture.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/ScreenRenderer.h"
#include "Render/VertexBuffer.h"
#include "Resource/Member.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSource.h"
#include "World/PostProcess/PostProcessStepSsao.h"
#include "World/PostProcess/RandomTexture.h"

namespace korvane::world
{
namespace
{

class SsaoInstance : public PostProcessStep::Instance
{
public:
	SsaoInstance(const PostProcessStepSsao* step, const resource::ResourceRef<render::Shader>& shader, const Vector4 offsets[32], render::ISimpleTexture* randomNormals)
	:	m_step(step)
	,	m_shader(shader)
	,	m_randomNormals(randomNormals)
	,	m_handleFrame(render::getParameterHandle(L"Frame"))
	,	m_handleDepth(render::getParameterHandle(L"Depth"))
	,	m_handleFrameSize(render::getParameterHandle(L"Frame_Size"))
	,	m_handleDepthSize(render::getParameterHandle(L"Depth_Size"))
	,	m_handleEdges(resolveViewEdges())
	,	m_handleProjection(render::getParameterHandle(L"Projection"))
	,	m_handleOffsets(render::getParameterHandle(L"Offsets"))
	,	m_handleRandomNormals(render::getParameterHandle(L"RandomNormals"))
	{
		// The offsets parameter is a plain pointer to create's local array, so the values are
		// copied; it must hold 32 vectors.
		for (int32_t i = 0; i < 32; ++i)
			m_offsets[i] = offsets[i];
	}

	void destroy() override
	{
		// create made this texture for this instance alone, so it ends here; render must not run
		// afterwards.
		destroyAndRelease(m_randomNormals);
	}

	void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer* screenRenderer, const PostProcessParams& params) override
	{
		resource::ResourceRef<render::Shader> shader = m_shader;
		if (!shader.validate())
			return;
		// Local references keep both sets alive through the draw; if either is missing, nothing is
		// drawn.
		Ref<render::RenderTargetSet> frame = postProcess->getTargetRef(-1);
		Ref<render::RenderTargetSet> depth = postProcess->getTargetRef(-2);
		if (!frame || !depth)
			return;

		render::Shader* s = shader.get();
		// Goes first, so that the values set below win wherever both use the same handle.
		postProcess->applyParameters(s);
		s->setTextureParameter(m_handleFrame, resource::ResourceRef<render::ITexture>(frame->getColorTexture(0).ptr()));
		s->setTextureParameter(m_handleDepth, resource::ResourceRef<render::ITexture>(depth->getColorTexture(0).ptr()));
		s->setVectorParameter(m_handleFrameSize, Vector4(float(frame->getWidth()), float(frame->getHeight()), 0.0f, 0.0f));
		// Kept apart from the frame's size, as nothing here requires the two to match: 1280 × 720
		// may sit beside 640 × 360.
		s->setVectorParameter(m_handleDepthSize, Vector4(float(depth->getWidth()), float(depth->getHeight()), 0.0f, 0.0f));
		setViewEdges(s, params.viewFrustum, m_handleEdges);
		s->setMatrixParameter(m_handleProjection, params.projection);
		s->setVectorArrayParameter(m_handleOffsets, m_offsets, 32);
		s->setTextureParameter(m_handleRandomNormals, resource::ResourceRef<render::ITexture>(m_randomNormals.ptr()));
		screenRenderer->draw(renderView, s);
	}

private:
	Ref<const PostProcessStepSsao> m_step;
	resource::ResourceRef<render::Shader> m_shader;
	Vector4 m_offsets[32];
	Ref<render::ISimpleTexture> m_randomNormals;
	int32_t m_handleFrame;
	int32_t m_handleDepth;
	int32_t m_handleFrameSize;
	int32_t m_handleDepthSize;
	ViewEdgeHandles m_handleEdges;
	int32_t m_handleProjection;
	int32_t m_handleOffsets;
	int32_t m_handleRandomNormals;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepSsao", 0, PostProcessStepSsao, PostProcessStep)

Ref<PostProcessStep::Instance> PostProcessStepSsao::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const
{
	resource::ResourceRef<render::Shader> shader;
	if (!bindStepShader(resourceManager, m_shader, shader))
		return nullptr;

	// A fresh generator: every post-process gets the same tables.
	Random random(5489);

	// The offsets use the generator before the texels do, so changing the number of draws here
	// changes the texture too.
	Vector4 offsets[32];
	for (Vector4& offset : offsets)
	{
		// With nextFloat between 0 and 1 the length runs from 0.1 to 1, so no offset falls on the
		// centre; 0.5 gives 0.55.
		const float scale = 0.1f + 0.9f * random.nextFloat();
		offset = random.nextUnitVector() * SimdScalar(scale);
	}

	std::vector<uint8_t> texels(size_t(RandomTextureSide * RandomTextureSide * 4));
	for (size_t i = 0; i < texels.size(); i += 4)
	{
		const Vector4 v = random.nextUnitVector();
		// Packs a component from −1 to 1 into a byte, truncating: −1 gives 0, 0 gives 127 and 1
		// gives 255.
		texels[i + 0] = uint8_t(255.0f * (0.5f * v.x + 0.5f));
		texels[i + 1] = uint8_t(255.0f * (0.5f * v.y + 0.5f));
		texels[i + 2] = uint8_t(255.0f * (0.5f * v.z + 0.5f));
		texels[i + 3] = 0;
	}

	Ref<render::ISimpleTexture> randomNormals = createRandomTexture(renderSystem, texels);
	if (!randomNormals)
		return nullptr;
	return new SsaoInstance(this, shader, offsets, randomNormals);
}

bool PostProcessStepSsao::serialize(ISerializer& serializer)
{
	return serializer >> resource::Member<render::Shader>(L"shader", m_shader);
}

}
