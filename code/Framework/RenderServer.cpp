/*
 * Turns the settings into a render system and one view, applies later changes to that view, and
 * answers for its shape. Creation and reconfiguration both read through readViewSettings, which
 * searches the stored render system's display modes and so needs that system in place first.
 * m_viewSettings is the shared record: reconfigure compares the wanted view with it, falls back to
 * it when a reset is refused, and replaces it only after a reset succeeds.
 */
#include "Framework/RenderServer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Core/Log/Log.h"
#include "Core/Settings/Settings.h"
#include "Framework/CreateByName.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Framework/SettingsKeys.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/ShaderFactory.h"
#include "Render/Resource/TextureFactory.h"
#include "Resource/IResourceManager.h"

using namespace korvane;

namespace palisar
{
namespace
{

const wchar_t* const WindowTitle = L"Halvorn";
constexpr float MipBias = -0.4f;
constexpr int32_t MaxAnisotropy = 1;
// Wider than any buffer format takes; a negative count read from a file must not wrap to 65535.
constexpr int32_t MaxBufferBits = 32;

uint16_t bufferBits(int32_t bits)
{
	// A count of -1 becomes 0 and 40 becomes 32, so the narrowing to 16 bits loses nothing.
	return uint16_t(std::clamp(bits, 0, MaxBufferBits));
}

// The sizes compared are those of listed modes already chosen by findDisplayMode, so a changed
// wish that still leads to the same mode causes no reset.
bool sameView(const render::RenderViewDefaultDesc& a, const render::RenderViewDefaultDesc& b)
{
	// Refresh rate and colour bits alone never call for a reset.
	return a.depthBits == b.depthBits && a.stencilBits == b.stencilBits && a.multiSample == b.multiSample &&
		a.waitVBlank == b.waitVBlank && a.fullScreen == b.fullScreen && a.displayMode.width == b.displayMode.width &&
		a.displayMode.height == b.displayMode.height;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.RenderServer", RenderServer, IRenderServer)

RenderServer::RenderServer() = default;

RenderServer::~RenderServer() = default;

bool RenderServer::create(const Settings* settings)
{
	if (!settings)
		return false;

	Ref<render::IRenderSystem> renderSystem = createByName<render::IRenderSystem>(keys::RenderType.read(*settings));
	if (!renderSystem)
		return false;

	render::RenderSystemCreateDesc desc;
	desc.windowTitle = WindowTitle;
	desc.mipBias = MipBias;
	desc.maxAnisotropy = MaxAnisotropy;
	if (!renderSystem->create(desc))
	{
		log::error << L"Render server failed; unable to create render system" << Endl;
		return false;
	}

	// Read before the view exists, so the ratio is that of the mode the display had at start;
	// reconfigure does not refresh it. A mode without a size leaves the ratio at 1.
	const render::DisplayMode current = renderSystem->getCurrentDisplayMode();
	if (current.width > 0 && current.height > 0)
		m_screenAspectRatio = float(current.width) / float(current.height);

	// Must be stored before readViewSettings runs, which looks up display modes through this
	// member.
	m_renderSystem = renderSystem;
	m_viewSettings = readViewSettings(*settings, keys::RenderStencilBits.defaultValue);

	m_renderView = m_renderSystem->createRenderView(m_viewSettings);
	if (!m_renderView)
	{
		log::error << L"Render server failed; unable to create render view" << Endl;
		return false;
	}
	return true;
}

void RenderServer::createResourceFactories(IEnvironment* environment)
{
	resource::IResourceManager* resourceManager = environment->getResourceServer()->getResourceManager();
	const int32_t skipMips = std::max(keys::RenderSkipMips.read(*environment->getSettings()), 0);
	// Kept as a member so that reconfigure can change the skipped levels later; the shader factory
	// has no such setting and goes straight to the manager.
	m_textureFactory = new render::TextureFactory(environment->getDatabase(), m_renderSystem, skipMips);
	resourceManager->addFactory(m_textureFactory);
	resourceManager->addFactory(new render::ShaderFactory(environment->getDatabase(), m_renderSystem));
}

bool RenderServer::reconfigure(const Settings* settings)
{
	if (!settings || !m_renderView)
		return false;

	// With the stencil key missing, create recorded 4 bits and this reads 8, so the first
	// reconfiguration resets the view even if no setting changed.
	const render::RenderViewDefaultDesc wanted = readViewSettings(*settings, keys::RenderStencilBitsReconfigure.defaultValue);
	if (m_viewBroken || !sameView(wanted, m_viewSettings))
	{
		if (!m_renderView->reset(wanted))
		{
			log::error << L"Render server failed; unable to reset render view" << Endl;
			// Back to the view that worked; the caller restores the settings that made it.
			m_viewBroken = !m_renderView->reset(m_viewSettings);
			return false;
		}
		m_viewSettings = wanted;
		m_viewBroken = false;
	}

	// Reached only with a working view, so a refused reset leaves the texture setting as it was.
	if (m_textureFactory)
		m_textureFactory->setSkipMips(std::max(keys::RenderSkipMips.read(*settings), 0));
	return true;
}

void RenderServer::destroy()
{
	if (m_renderView)
	{
		// The view goes before the render system that made it.
		m_renderView->close();
		m_renderView = nullptr;
	}
	if (m_renderSystem)
	{
		m_renderSystem->destroy();
		m_renderSystem = nullptr;
	}
}

Ref<render::RenderTargetSet> RenderServer::createOffscreenTarget(render::TextureFormat format, bool depthStencil)
{
	if (!m_renderSystem || !m_renderView)
		return nullptr;
	render::RenderTargetSetCreateDesc desc;
	desc.count = 1;
	// The size is the view's at the moment of this call.
	desc.width = m_renderView->getWidth();
	desc.height = m_renderView->getHeight();
	desc.multiSample = m_viewSettings.multiSample;
	desc.depthStencil = depthStencil;
	desc.targets[0] = format;
	return m_renderSystem->createRenderTargetSet(desc);
}

float RenderServer::getViewAspectRatio() const
{
	// A view of zero height would divide by zero; the neutral ratio 1 stands in.
	if (!m_renderView || m_renderView->getHeight() == 0)
		return 1.0f;
	return float(m_renderView->getWidth()) / float(m_renderView->getHeight());
}

float RenderServer::getAspectRatio() const
{
	// Full screen uses the display's own shape: a 1024x768 view on a display that started at
	// 1920x1080 answers 1.78, not 1.33.
	return m_renderView && m_renderView->isFullScreen() ? m_screenAspectRatio : getViewAspectRatio();
}

render::DisplayMode RenderServer::findDisplayMode(render::IRenderSystem* renderSystem, int32_t width, int32_t height)
{
	const int32_t count = renderSystem->getDisplayModeCount();
	if (count <= 0)
	{
		log::warning << L"Unable to enumerate display modes; using current display mode as fail safe" << Endl;
		return renderSystem->getCurrentDisplayMode();
	}

	// Wide enough that no stored size can overflow the sum.
	int64_t bestDistance = std::numeric_limits<int32_t>::max();
	render::DisplayMode best;
	bool found = false;
	for (int32_t i = 0; i < count; ++i)
	{
		const render::DisplayMode mode = renderSystem->getDisplayMode(i);
		// The distance adds both differences: for a wanted 1280x720, 1024x768 scores 48 + 256 =
		// 304 and 1280x800 scores 80, so the latter wins.
		const int64_t distance = std::llabs(int64_t(mode.height) - height) + std::llabs(int64_t(mode.width) - width);
		if (distance < bestDistance)
		{
			bestDistance = distance;
			best = mode;
			found = true;
		}
	}
	// Happens only when no listed mode is nearer than the starting distance, as with a hugely
	// negative wanted width.
	if (!found)
	{
		log::warning << L"Unable to find matching display mode; using current display mode as fail safe" << Endl;
		return renderSystem->getCurrentDisplayMode();
	}
	return best;
}

render::RenderViewDefaultDesc RenderServer::readViewSettings(const Settings& settings, int32_t stencilDefault) const
{
	render::RenderViewDefaultDesc desc;
	desc.depthBits = bufferBits(keys::RenderDepthBits.read(settings));
	// Builds a key from the shared name and the caller's default, since create and reconfigure use
	// different defaults.
	desc.stencilBits = bufferBits(IntegerKey{ keys::RenderStencilBits.name, stencilDefault }.read(settings));
	desc.multiSample = std::max(keys::RenderMultiSample.read(settings), 0);
	desc.waitVBlank = keys::RenderWaitVBlank.read(settings);
	desc.fullScreen = keys::RenderFullScreen.read(settings);
	desc.displayMode = findDisplayMode(m_renderSystem, keys::RenderDisplayModeWidth.read(settings), keys::RenderDisplayModeHeight.read(settings));
	return desc;
}

}
