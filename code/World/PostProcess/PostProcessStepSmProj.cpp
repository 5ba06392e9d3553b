/*
 * Draws a shadow projection pass from a shadow map and a depth target, which it finds under the
 * fixed ids -1 and -2. create() binds the shader and makes two textures of random rotations, and
 * the instance switches between them from one draw to the next. Each draw sends the view edges,
 * the sample taps, the bias and the caller's matrix to the shader, then clears the colour to white
 * and draws over it.
 */
#include <cmath>
#include <mutex>
#include "Core/Math/Random.h"
#include "Core/Serialization/ISerializer.h"
#include "Render/IRenderView.h"
#include "Render/ISimpleTexture.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/ScreenRenderer.h"
#include "Render/VertexBuffer.h"
#include "Resource/Member.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSource.h"
#include "World/PostProcess/PostProcessStepSmProj.h"
#include "World/PostProcess/RandomTexture.h"
#include "World/Shadow/ShadowProjection.h"

namespace korvane::world
{
namespace
{

/*! The cosine and sine of one random angle per texel, twice. One generator serves every step
 * of the process, so that each texture made differs from the others.
 */
Ref<render::ISimpleTexture> createRotationTexture(render::IRenderSystem* renderSystem)
{
	// Guards the generator, which steps created on any thread share.
	static std::mutex s_lock;
	// The fixed seed gives the same sequence in each process; which texture gets which part of it
	// depends on the order of creation.
	static Random s_random(5489);

	const float Pi = 3.1415927f;
	std::vector<uint8_t> texels(size_t(RandomTextureSide * RandomTextureSide * 4));
	{
		// Held for the whole loop, so one texture takes an unbroken run of numbers, and let go
		// before the texture is created.
		std::lock_guard<std::mutex> lock(s_lock);
		for (size_t i = 0; i < texels.size(); i += 4)
		{
			// Maps a random number from 0 to 1 onto an angle from -Pi to Pi; 0.5 gives 0.
			const float a = (2.0f * s_random.nextFloat() - 1.0f) * Pi;
			// Packs -1 to 1 into a byte, with the fraction cut off. An angle of 0 has cosine 1 and
			// sine 0, stored as 255 and 127, so a reader has to undo the scale and offset.
			const uint8_t c = uint8_t((std::cos(a) + 1.0f) * 127.5f);
			const uint8_t s = uint8_t((std::sin(a) + 1.0f) * 127.5f);
			texels[i + 0] = c;
			texels[i + 1] = s;
			texels[i + 2] = c;
			texels[i + 3] = s;
		}
	}
	return createRandomTexture(renderSystem, texels);
}

class SmProjInstance : public PostProcessStep::Instance
{
public:
	SmProjInstance(const PostProcessStepSmProj* step, const resource::ResourceRef<render::Shader>& shader, render::ISimpleTexture* rotation0, render::ISimpleTexture* rotation1)
	:	m_step(step)
	,	m_shader(shader)
	,	m_rotationTextures{ rotation0, rotation1 }
	,	m_handleShadowMap(render::getParameterHandle(L"ShadowMap"))
	,	m_handleDiscRotation(render::getParameterHandle(L"ShadowMapDiscRotation"))
	,	m_handleSizeAndBias(render::getParameterHandle(L"ShadowMapSizeAndBias"))
	,	m_handleShadowFarZ(render::getParameterHandle(L"ShadowFarZ"))
	,	m_handleDepth(render::getParameterHandle(L"Depth"))
	,	m_handleDepthSize(render::getParameterHandle(L"Depth_Size"))
	,	m_handleEdges(resolveViewEdges())
	,	m_handlePoissonTaps(render::getParameterHandle(L"ShadowMapPoissonTaps"))
	,	m_handleViewToLight(render::getParameterHandle(L"ViewToLight"))
	{
	}

	void destroy() override {}

	void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer* screenRenderer, const PostProcessParams& params) override
	{
		resource::ResourceRef<render::Shader> shader = m_shader;
		if (!shader.validate())
			return;
		Ref<render::RenderTargetSet> shadowMap = postProcess->getTargetRef(-1);
		Ref<render::RenderTargetSet> depth = postProcess->getTargetRef(-2);
		// Both inputs are required. Leaving before the clear keeps what the current target already
		// holds.
		if (!shadowMap || !depth)
			return;

		const float nearZ = params.viewFrustum.getNearZ();
		const float farZ = params.viewFrustum.getFarZ();
		render::Shader* s = shader.get();

		postProcess->applyParameters(s);
		s->setTextureParameter(m_handleShadowMap, resource::ResourceRef<render::ITexture>(shadowMap->getColorTexture(0).ptr()));
		// Even draws use the first texture and odd draws the second.
		s->setTextureParameter(m_handleDiscRotation, resource::ResourceRef<render::ITexture>(m_rotationTextures[m_frame % 2].ptr()));
		// x is the width of one shadow map texel. y is the bias as a fraction of the view's depth
		// range: a bias of 0.1 with planes at 1 and 101 gives 0.001.
		s->setVectorParameter(m_handleSizeAndBias, Vector4(1.0f / float(shadowMap->getWidth()), params.shadowMapBias / (farZ - nearZ), 0.0f, 0.0f));
		s->setFloatParameter(m_handleShadowFarZ, params.shadowFarZ);
		s->setTextureParameter(m_handleDepth, resource::ResourceRef<render::ITexture>(depth->getColorTexture(0).ptr()));
		s->setVectorParameter(m_handleDepthSize, Vector4(float(depth->getWidth()), float(depth->getHeight()), 0.0f, 0.0f));
		setViewEdges(s, params.viewFrustum, m_handleEdges);
		// The count of 6 has to agree with the table and with the array the shader declares.
		s->setVectorArrayParameter(m_handlePoissonTaps, ShadowMapPoissonTaps, 6);
		s->setMatrixParameter(m_handleViewToLight, params.projection);

		const render::Color4f white{ 1.0f, 1.0f, 1.0f, 1.0f };
		// Only the colour is cleared; the depth and stencil values passed along have no effect
		// with this flag.
		renderView->clear(render::ClearColor, &white, 1.0f, 0);
		screenRenderer->draw(renderView, s);
		++m_frame;
	}

private:
	Ref<const PostProcessStepSmProj> m_step;
	resource::ResourceRef<render::Shader> m_shader;
	Ref<render::ISimpleTexture> m_rotationTextures[2];
	// Counts completed draws, not frames: a draw skipped for a missing input does not advance it.
	int32_t m_frame = 0;
	int32_t m_handleShadowMap;
	int32_t m_handleDiscRotation;
	int32_t m_handleSizeAndBias;
	int32_t m_handleShadowFarZ;
	int32_t m_handleDepth;
	int32_t m_handleDepthSize;
	ViewEdgeHandles m_handleEdges;
	int32_t m_handlePoissonTaps;
	int32_t m_handleViewToLight;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessStepSmProj", 0, PostProcessStepSmProj, PostProcessStep)

Ref<PostProcessStep::Instance> PostProcessStepSmProj::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const
{
	resource::ResourceRef<render::Shader> shader;
	// The shader comes first, so a failure here leaves no textures to clean up.
	if (!bindStepShader(resourceManager, m_shader, shader))
		return nullptr;

	// The two calls take different parts of the random sequence, so the textures differ.
	Ref<render::ISimpleTexture> rotation0 = createRotationTexture(renderSystem);
	Ref<render::ISimpleTexture> rotation1 = createRotationTexture(renderSystem);
	// One texture may exist while the other is null, so both are handed back before giving up.
	if (!rotation0 || !rotation1)
	{
		destroyAndRelease(rotation0);
		destroyAndRelease(rotation1);
		return nullptr;
	}
	return new SmProjInstance(this, shader, rotation0, rotation1);
}

bool PostProcessStepSmProj::serialize(ISerializer& serializer)
{
	return serializer >> resource::Member<render::Shader>(L"shader", m_shader);
}

}
