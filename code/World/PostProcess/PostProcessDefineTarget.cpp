/*
 * Turns a stored target description into a live render target set when a post-process is set up
 * for a screen. define() works out the size, asks the render system for a set with one colour
 * target and hands it to the post-process under the stored id. serialize() moves the same
 * description to and from storage, with the format kept by name through the key table.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Render/IRenderSystem.h"
#include "Render/RenderTargetSet.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessDefineTarget.h"

namespace korvane::world
{
namespace
{

// Only these formats can be stored.
const EnumMember<render::TextureFormat>::Key c_formatKeys[] = {
	{ L"TfR8", render::TfR8 },
	{ L"TfR8G8B8A8", render::TfR8G8B8A8 },
	{ L"TfR16G16B16A16F", render::TfR16G16B16A16F },
	{ L"TfR32G32B32A32F", render::TfR32G32B32A32F },
	{ L"TfR16F", render::TfR16F },
	{ L"TfR32F", render::TfR32F },
	{ nullptr, render::TfInvalid }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessDefineTarget", 0, PostProcessDefineTarget, PostProcessDefine)

bool PostProcessDefineTarget::define(PostProcess* postProcess, render::IRenderSystem* renderSystem, uint32_t width, uint32_t height) const
{
	// The division rounds down: with m_width 0 and m_screenDenom 4, a screen 1366 wide gives 341.
	// A denominator of 0 leaves only the fixed size and avoids dividing by zero.
	const uint32_t w = m_width + (m_screenDenom != 0 ? width / m_screenDenom : 0);
	const uint32_t h = m_height + (m_screenDenom != 0 ? height / m_screenDenom : 0);

	render::RenderTargetSetCreateDesc desc;
	desc.count = 1;
	desc.width = int32_t(w);
	desc.height = int32_t(h);
	desc.multiSample = m_multiSample;
	desc.depthStencil = m_depthStencil;
	desc.targets[0] = m_format;

	Ref<render::RenderTargetSet> renderTargetSet = renderSystem->createRenderTargetSet(desc);
	if (!renderTargetSet)
	{
		log::error << L"Unable to create render target (" << w << L"*" << h << L", msaa " << m_multiSample << L")" << Endl;
		return false;
	}

	// Reached only with a valid set, so a failed creation registers nothing under the id.
	postProcess->addOwnedTarget(int32_t(m_id), renderTargetSet);
	return true;
}

bool PostProcessDefineTarget::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"id", m_id) &&
		serializer >> Member<uint32_t>(L"width", m_width) &&
		serializer >> Member<uint32_t>(L"height", m_height) &&
		serializer >> Member<uint32_t>(L"screenDenom", m_screenDenom) &&
		serializer >> EnumMember<render::TextureFormat>(L"format", m_format, c_formatKeys) &&
		serializer >> Member<bool>(L"depthStencil", m_depthStencil) &&
		serializer >> Member<int32_t>(L"multiSample", m_multiSample);
}

}
