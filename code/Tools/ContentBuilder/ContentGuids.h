#pragma once

#include <cstdint>
#include "Core/Guid.h"

namespace game::content
{

/*! The GUIDs of the sample content. Those the game looks up by a fixed GUID are spelled out;
 * every other asset gets one made from its area and number, so that a rebuild gives the same
 * GUIDs and the database the same bytes.
 */
namespace guids
{

//! Assets the game names by GUID.
korvane::Guid staticGameInfo();
korvane::Guid levelVoxaSet();
korvane::Guid hudMovie();
korvane::Guid loaderMovie();
korvane::Guid frontEndScene();
//! The front end's overlay movie, with its fades.
korvane::Guid overlayMovie();
korvane::Guid endMovie();
korvane::Guid endFirstScene();
korvane::Guid endSecondScene();
korvane::Guid endSound();
//! The world renderer's shadow-mask chain of a shadow quality, 0 (no filter) to 3 (high).
korvane::Guid shadowProjection(int32_t quality);

//! Areas of the made GUIDs; the numbers within one area are the asset's own.
enum Area : uint16_t
{
	AreaSound = 1,
	AreaShader = 2,
	AreaMesh = 3,
	AreaScene = 4,
	AreaScript = 5,
	AreaVoxaSet = 6,
	AreaLevel = 7,
	AreaDictionary = 8,
	AreaMovie = 9,
	AreaPostProcess = 10
};

//! {C0A7E47B-0D1F-4B6A-AAAA-NNNN00000000}: AAAA the area, NNNN the number.
korvane::Guid make(Area area, uint16_t number);

}

}
