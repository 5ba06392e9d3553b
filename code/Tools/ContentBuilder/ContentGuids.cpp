/*
 * Supplies asset GUIDs in two ways: fixed ones, nearly all read from the game's own constants so
 * that both sides agree, and ones computed from an area and a number. Nothing is stored or
 * counted, so one writer can refer to an asset whatever the order in which they are written.
 */
#include "Tools/ContentBuilder/ContentGuids.h"

#include "Shared/State/FrontEnd.h"
#include "Shared/State/GameState.h"
#include "Shared/State/LoadingScreen.h"
#include "Shared/State/TheEndState.h"
#include "Shared/State/VoxaStateFactory.h"
#include "World/WorldRenderer.h"

namespace game::content::guids
{

korvane::Guid staticGameInfo() { return VoxaStateFactory::StaticGameInfoGuid; }
korvane::Guid levelVoxaSet() { return korvane::Guid(L"{586C7B93-5FF7-E348-A551-02A1E6E0C517}"); }
korvane::Guid hudMovie() { return GameState::HudMovieGuid; }
korvane::Guid loaderMovie() { return LoadingScreen::MovieGuid; }
korvane::Guid frontEndScene() { return FrontEndSceneGuid; }
korvane::Guid overlayMovie() { return FrontEndMenuMovieGuid; }
korvane::Guid endMovie() { return TheEndState::EndMovieGuid; }
korvane::Guid endFirstScene() { return TheEndState::FirstSceneGuid; }
korvane::Guid endSecondScene() { return TheEndState::SecondSceneGuid; }
korvane::Guid endSound() { return TheEndState::EndSoundGuid; }

korvane::Guid shadowProjection(int32_t quality)
{
	// A quality outside 0 to 3 gives a default-constructed Guid instead of reading past the table.
	return quality >= 0 && quality < 4 ? korvane::Guid(korvane::world::WorldRenderer::ShadowProjectionGuids[quality]) : korvane::Guid();
}

korvane::Guid make(Area area, uint16_t number)
{
	// Area and number go in high byte first: AreaLevel (7) with number 258 gives the bytes 00 07
	// 01 02.
	const uint8_t data[korvane::Guid::Size] = {
		0xC0, 0xA7, 0xE4, 0x7B, 0x0D, 0x1F, 0x4B, 0x6A,
		uint8_t(area >> 8), uint8_t(area), uint8_t(number >> 8), uint8_t(number), 0, 0, 0, 0
	};
	return korvane::Guid(data);
}

}
