#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Flash/Action/ActionObject.h"

namespace palisar
{
class IEnvironment;
}

namespace game
{

class AsDisplayMode;

/*! The options screen's snapshot of seven settings (an instance of qel.palisar.Configure), taken
 * when a script makes it and written back by apply, which also asks the framework to reconfigure
 * its servers at the start of the next frame. Two snapshots are independent: the one applied last
 * wins.
 *
 * Values from a movie are made valid as they are set, so that what apply writes is something the
 * servers can use: skipped mip levels 0 to 2, shadow quality 0 to 3, a multisample count the
 * render views know (0, 2, 4, 8 or 16; others go down to the next one), a master volume in [0, 1]
 * and a display mode the render system lists. A display mode it does not list is refused with a
 * warning line and the old one stays.
 */
class AsConfigure : public korvane::flash::ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	//! Reads the seven values from the environment's settings, with the options screen's defaults.
	AsConfigure(const korvane::flash::ActionObject* classObject, palisar::IEnvironment* environment);

	~AsConfigure() override;

	//! A new array with one display mode object per mode of the render system, in its order.
	korvane::Ref<korvane::flash::ActionObject> getAvailableDisplayModes();

	/*! A new display mode of the size in use; refresh rate and colour bits 0. Until a mode is set,
	 * that is the render view's size, which may differ from the settings (the render server takes
	 * the nearest mode the display offers); a mode set here is shown as set.
	 */
	korvane::Ref<korvane::flash::ActionObject> getDisplayMode();

	void setDisplayMode(AsDisplayMode* mode);

	int32_t getMultiSample() const { return m_multiSample; }
	void setMultiSample(int32_t multiSample);

	//! 2 - skipped mip levels.
	int32_t getTextureQuality() const { return 2 - m_skipMips; }
	void setTextureQuality(int32_t quality);

	//! Shadow quality setting - 1.
	int32_t getShadowQuality() const { return m_shadowQuality - 1; }
	void setShadowQuality(int32_t quality);

	float getMasterVolume() const { return m_masterVolume; }
	void setMasterVolume(float volume);

	bool getRumbleEnable() const { return m_rumble; }
	void setRumbleEnable(bool rumble) { m_rumble = rumble; }

	/*! Writes the seven settings and asks for a reconfiguration. False, with the settings as they
	 * were, when there are no settings or the request is refused.
	 */
	bool apply();

	int32_t getWidth() const { return m_width; }
	int32_t getHeight() const { return m_height; }
	int32_t getSkipMips() const { return m_skipMips; }
	int32_t getShadowQualitySetting() const { return m_shadowQuality; }

private:
	korvane::Ref<palisar::IEnvironment> m_environment;
	float m_masterVolume = 1.0f;
	int32_t m_width = 1280;
	int32_t m_height = 720;
	int32_t m_multiSample = 4;
	int32_t m_skipMips = 1;
	int32_t m_shadowQuality = 2;
	bool m_rumble = true;
	bool m_displayModeSet = false;

	//! True when the render system lists a mode of that size, or, when it lists none, the size is one the settings accept.
	bool isDisplayModeAvailable(int32_t width, int32_t height) const;
};

}
