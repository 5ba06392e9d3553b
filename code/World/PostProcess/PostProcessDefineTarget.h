#pragma once

#include <cstdint>
#include "Render/Types.h"
#include "World/PostProcess/PostProcessDefine.h"

namespace korvane::world
{

/*! An off-screen target set the chain owns: a fixed size plus, when screenDenom is not 0, the
 * screen size divided by it.
 */
class PostProcessDefineTarget : public PostProcessDefine
{
	KORVANE_RTTI_CLASS;

public:
	bool define(PostProcess* postProcess, render::IRenderSystem* renderSystem, uint32_t width, uint32_t height) const override;

	bool serialize(ISerializer& serializer) override;

	uint32_t m_id = 0;
	uint32_t m_width = 0;
	uint32_t m_height = 0;
	uint32_t m_screenDenom = 0;
	render::TextureFormat m_format = render::TfInvalid;
	bool m_depthStencil = false;
	int32_t m_multiSample = 0;
};

}
