/*
 * Keeps a working copy of seven settings for a script to read and change, and writes them back
 * together on request. Volume, sample count, skipped mips and shadow quality are brought into
 * range both when the copy is made and in their setters, while a new display mode is checked
 * against the render system's list. The setters change only this object. The settings change in
 * apply, which remembers the old values, writes the new ones, asks the environment to reconfigure
 * and restores the old values if that is refused.
 */
#include "Shared/Movie/AsConfigure.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include "Core/Log/Log.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/Settings.h"
#include "Flash/Action/Classes/Array.h"
#include "Framework/IEnvironment.h"
#include "Framework/IRenderServer.h"
#include "Framework/SettingsKeys.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Shared/Movie/AsDisplayMode.h"

using namespace korvane;

namespace game
{
namespace
{

// The options screen's own defaults; the servers' defaults for the last two differ (0 and 3).
constexpr float c_defaultMasterVolume = 1.0f;
constexpr int32_t c_defaultWidth = 1280;
constexpr int32_t c_defaultHeight = 720;
constexpr int32_t c_defaultMultiSample = 4;
// Through getTextureQuality this reads as 2 - 1 = 1.
constexpr int32_t c_defaultSkipMips = 1;
constexpr int32_t c_defaultShadowQuality = 2;
constexpr bool c_defaultRumble = true;

// The sample counts a render view can be asked for, ascending; 1 is no count of its own.
constexpr int32_t c_multiSampleCounts[] = { 0, 2, 4, 8, 16 };

// The sizes the settings accept when the render system lists no modes.
constexpr int32_t c_minimumWidth = 320;
constexpr int32_t c_minimumHeight = 200;
constexpr int32_t c_maximumSize = 16384;

// Picks the largest supported count not above the request: 5 gives 4, 100 gives 16, and 1 or a
// negative count gives 0.
int32_t validMultiSample(int32_t count)
{
	int32_t valid = 0;
	for (int32_t supported : c_multiSampleCounts)
	{
		if (supported <= count)
			valid = supported;
	}
	return valid;
}

int32_t validSkipMips(int32_t skipMips)
{
	return std::clamp(skipMips, 0, 2);
}

int32_t validShadowQuality(int32_t shadowQuality)
{
	return std::clamp(shadowQuality, 0, 3);
}

// Null when the environment, its render server or the render system is missing, so callers need a
// single check.
render::IRenderSystem* renderSystemOf(palisar::IEnvironment* environment)
{
	palisar::IRenderServer* renderServer = environment ? environment->getRenderServer() : nullptr;
	return renderServer ? renderServer->getRenderSystem() : nullptr;
}

// The seven keys apply writes, in the order it writes them.
const wchar_t* const c_writtenKeys[] = {
	palisar::keys::AudioMasterVolume.name, palisar::keys::RenderDisplayModeWidth.name, palisar::keys::RenderDisplayModeHeight.name,
	palisar::keys::RenderMultiSample.name, palisar::keys::RenderSkipMips.name, palisar::keys::WorldShadowQuality.name,
	palisar::keys::InputRumble.name,
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.AsConfigure", AsConfigure, korvane::flash::ActionObject)

AsConfigure::AsConfigure(const flash::ActionObject* classObject, palisar::IEnvironment* environment)
	: ActionObject(classObject)
	, m_environment(environment)
{
	// Without settings the member initialisers stay, which equal the defaults above, so the copy
	// looks the same as one read from settings that lack these keys.
	const Settings* settings = m_environment ? m_environment->getSettings() : nullptr;
	if (!settings)
		return;
	// A hand-edited file may hold anything: the snapshot shows values the setters would accept.
	setMasterVolume(settings->getProperty<PropertyFloat>(palisar::keys::AudioMasterVolume.name, c_defaultMasterVolume));
	m_width = settings->getProperty<PropertyInteger>(palisar::keys::RenderDisplayModeWidth.name, c_defaultWidth);
	m_height = settings->getProperty<PropertyInteger>(palisar::keys::RenderDisplayModeHeight.name, c_defaultHeight);
	m_multiSample = validMultiSample(settings->getProperty<PropertyInteger>(palisar::keys::RenderMultiSample.name, c_defaultMultiSample));
	m_skipMips = validSkipMips(settings->getProperty<PropertyInteger>(palisar::keys::RenderSkipMips.name, c_defaultSkipMips));
	m_shadowQuality = validShadowQuality(settings->getProperty<PropertyInteger>(palisar::keys::WorldShadowQuality.name, c_defaultShadowQuality));
	m_rumble = settings->getProperty<PropertyBoolean>(palisar::keys::InputRumble.name, c_defaultRumble);
}

AsConfigure::~AsConfigure() = default;

Ref<flash::ActionObject> AsConfigure::getAvailableDisplayModes()
{
	Ref<flash::Array> modes = new flash::Array();
	// Without a render system the script gets an empty array, not null.
	if (const render::IRenderSystem* renderSystem = renderSystemOf(m_environment))
	{
		const int32_t count = renderSystem->getDisplayModeCount();
		for (int32_t i = 0; i < count; ++i)
		{
			const render::DisplayMode mode = renderSystem->getDisplayMode(i);
			modes->push(flash::ActionValue(Ref<AsDisplayMode>(new AsDisplayMode(mode.width, mode.height, mode.refreshRate, mode.colorBits))));
		}
	}
	return modes;
}

Ref<flash::ActionObject> AsConfigure::getDisplayMode()
{
	// Apply still writes the settings' size when no mode was set, so that a display with fewer
	// modes than the one the settings were made on does not overwrite the wish.
	palisar::IRenderServer* renderServer = m_environment ? m_environment->getRenderServer() : nullptr;
	const render::IRenderView* renderView = renderServer ? renderServer->getRenderView() : nullptr;
	// The size must be positive because it is cast to unsigned below; a view without one falls
	// back to the settings' size.
	if (!m_displayModeSet && renderView && renderView->getWidth() > 0 && renderView->getHeight() > 0)
		return new AsDisplayMode(uint32_t(renderView->getWidth()), uint32_t(renderView->getHeight()), 0, 0);
	return new AsDisplayMode(uint32_t(m_width), uint32_t(m_height), 0, 0);
}

void AsConfigure::setDisplayMode(AsDisplayMode* mode)
{
	if (!mode)
		return;
	// Sizes beyond the signed range are no mode of any display.
	const int32_t width = mode->width <= uint32_t(c_maximumSize) ? int32_t(mode->width) : -1;
	const int32_t height = mode->height <= uint32_t(c_maximumSize) ? int32_t(mode->height) : -1;
	// -1 marks a size above c_maximumSize, which is refused before the mode list is consulted.
	if (width < 0 || height < 0 || !isDisplayModeAvailable(width, height))
	{
		log::warning << L"Configure setDisplayMode failed; no display mode of " << mode->width << L" x " << mode->height << Endl;
		return;
	}
	m_width = width;
	m_height = height;
	// Set only once a mode has been accepted; from here getDisplayMode reports the chosen size
	// instead of the render view's.
	m_displayModeSet = true;
}

void AsConfigure::setMultiSample(int32_t multiSample)
{
	m_multiSample = validMultiSample(multiSample);
}

// Inverse of getTextureQuality within 0 to 2: quality 2 skips no mip level and 0 skips two. A
// quality of 5 gives 2 - 5 = -3, clamped to 0, and reads back as 2.
void AsConfigure::setTextureQuality(int32_t quality)
{
	// Computed wide: the quality is any integer a script gives.
	m_skipMips = int32_t(std::clamp<int64_t>(2 - int64_t(quality), 0, 2));
}

void AsConfigure::setShadowQuality(int32_t quality)
{
	// Qualities -1 to 2 map to settings 0 to 3, and 5 becomes 6, clamped to 3, which reads back as
	// 2. The sum is 64 bits wide because adding 1 to the largest int32_t would overflow.
	m_shadowQuality = int32_t(std::clamp<int64_t>(int64_t(quality) + 1, 0, 3));
}

void AsConfigure::setMasterVolume(float volume)
{
	// NaN compares false with both limits, so it cannot be clamped; the earlier volume stays,
	// which during construction is the member's initial 1.
	if (std::isnan(volume))
		return;
	m_masterVolume = std::clamp(volume, 0.0f, 1.0f);
}

bool AsConfigure::apply()
{
	Settings* settings = m_environment ? m_environment->getSettings() : nullptr;
	if (!settings)
	{
		log::error << L"Configure apply failed; no settings" << Endl;
		return false;
	}
	// All old values are collected before the first write, so that a refusal can undo the whole
	// group.
	std::vector<std::pair<const wchar_t*, Ref<IPropertyValue>>> previous;
	for (const wchar_t* key : c_writtenKeys)
		previous.emplace_back(key, settings->getProperty(key));

	// Each key written here must also be in c_writtenKeys; one left out would keep its new value
	// after a refused reconfiguration.
	settings->setProperty<PropertyFloat>(palisar::keys::AudioMasterVolume.name, m_masterVolume);
	settings->setProperty<PropertyInteger>(palisar::keys::RenderDisplayModeWidth.name, m_width);
	settings->setProperty<PropertyInteger>(palisar::keys::RenderDisplayModeHeight.name, m_height);
	settings->setProperty<PropertyInteger>(palisar::keys::RenderMultiSample.name, m_multiSample);
	settings->setProperty<PropertyInteger>(palisar::keys::RenderSkipMips.name, m_skipMips);
	settings->setProperty<PropertyInteger>(palisar::keys::WorldShadowQuality.name, m_shadowQuality);
	settings->setProperty<PropertyBoolean>(palisar::keys::InputRumble.name, m_rumble);

	// The environment cannot be null here, as settings were obtained through it. On refusal only
	// the settings are rolled back; this object keeps the script's choices, so apply can be called
	// again.
	if (!m_environment->reconfigure())
	{
		// Values are never changed in place, so the ones taken before are still what they were.
		for (const auto& [key, value] : previous)
			settings->setProperty(key, value);
		log::error << L"Configure apply failed; reconfiguration refused, previous settings kept" << Endl;
		return false;
	}
	// Means that the request was accepted, not that the servers already use the new values.
	return true;
}

bool AsConfigure::isDisplayModeAvailable(int32_t width, int32_t height) const
{
	const render::IRenderSystem* renderSystem = renderSystemOf(m_environment);
	const int32_t count = renderSystem ? renderSystem->getDisplayModeCount() : 0;
	// With no modes to compare against, any size from 320 x 200 up to 16384 on either side is
	// accepted.
	if (count <= 0)
		return width >= c_minimumWidth && height >= c_minimumHeight && width <= c_maximumSize && height <= c_maximumSize;
	for (int32_t i = 0; i < count; ++i)
	{
		const render::DisplayMode mode = renderSystem->getDisplayMode(i);
		// Widened to 64 bits so that unsigned mode sizes and signed arguments compare by value.
		// Refresh rate and colour bits are ignored, so one listed mode of that size is enough.
		if (int64_t(mode.width) == width && int64_t(mode.height) == height)
			return true;
	}
	return false;
}

}
