#pragma once

#include "Core/Ref.h"
#include "Framework/IServer.h"
#include "Render/Types.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
class RenderTargetSet;
}

namespace palisar
{

//! Rendering: the render system the settings name and the window's render view.
class IRenderServer : public IServer
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::render::IRenderSystem* getRenderSystem() = 0;

	virtual korvane::render::IRenderView* getRenderView() = 0;

	//! One target of the view's size and multisample count; none on failure.
	virtual korvane::Ref<korvane::render::RenderTargetSet> createOffscreenTarget(korvane::render::TextureFormat format, bool depthStencil) = 0;

	virtual float getScreenAspectRatio() const = 0;

	virtual float getViewAspectRatio() const = 0;

	//! The screen's ratio in full-screen mode, else the view's.
	virtual float getAspectRatio() const = 0;
};

}
