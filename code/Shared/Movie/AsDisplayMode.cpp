/*
 * Creates display modes as script objects of the shared DisplayMode class, which the base
 * constructor receives before the four fields are set.
 */
#include "Shared/Movie/AsDisplayMode.h"

#include "Shared/Movie/As_qel_palisar_DisplayMode.h"

namespace game
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.AsDisplayMode", AsDisplayMode, korvane::flash::ActionObject)

AsDisplayMode::AsDisplayMode()
	: ActionObject(getDisplayModeClass().ptr())
{
}

AsDisplayMode::AsDisplayMode(uint32_t width_, uint32_t height_, uint16_t refreshRate_, uint16_t colorBits_)
	: ActionObject(getDisplayModeClass().ptr())
	, width(width_)
	, height(height_)
	, refreshRate(refreshRate_)
	, colorBits(colorBits_)
{
}

}
