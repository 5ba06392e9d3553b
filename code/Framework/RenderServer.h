#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Framework/IRenderServer.h"
#include "Render/Types.h"

namespace korvane::render
{
class TextureFactory;
}

namespace palisar
{

/*! Creates the render system the settings name ("Render.Type"), opens the window's view in the
 * listed display mode nearest to the wanted one, registers the texture and shader factories and
 * applies changed render settings while running.
 *
 * A view reset the machine refuses is undone: the view is reset again with the settings it had,
 * and reconfigure answers false so that the environment puts the previous settings back.
 */
class RenderServer : public IRenderServer
{
	KORVANE_RTTI_CLASS;

public:
	RenderServer();

	~RenderServer() override;

	bool create(const korvane::Settings* settings);

	void createResourceFactories(IEnvironment* environment) override;

	bool reconfigure(const korvane::Settings* settings) override;

	void destroy() override;

	korvane::render::IRenderSystem* getRenderSystem() override { return m_renderSystem; }

	korvane::render::IRenderView* getRenderView() override { return m_renderView; }

	korvane::Ref<korvane::render::RenderTargetSet> createOffscreenTarget(korvane::render::TextureFormat format, bool depthStencil) override;

	float getScreenAspectRatio() const override { return m_screenAspectRatio; }

	float getViewAspectRatio() const override;

	float getAspectRatio() const override;

	//! The view settings the current view was made or last reset with.
	const korvane::render::RenderViewDefaultDesc& getViewSettings() const { return m_viewSettings; }

	/*! The listed mode whose width and height differ least from the wanted ones (the first of equal
	 * ones); the current mode when the system lists none.
	 */
	static korvane::render::DisplayMode findDisplayMode(korvane::render::IRenderSystem* renderSystem, int32_t width, int32_t height);

private:
	korvane::Ref<korvane::render::IRenderSystem> m_renderSystem;
	korvane::Ref<korvane::render::IRenderView> m_renderView;
	korvane::Ref<korvane::render::TextureFactory> m_textureFactory;
	korvane::render::RenderViewDefaultDesc m_viewSettings;
	float m_screenAspectRatio = 1.0f;
	// Set when a reset and its undo both failed: the next reconfiguration resets whatever it reads.
	bool m_viewBroken = false;

	korvane::render::RenderViewDefaultDesc readViewSettings(const korvane::Settings& settings, int32_t stencilDefault) const;
};

}
