#pragma once

#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The static game description at its fixed GUID: the level groups with their music, the two
 * themes, achievements, unlockables, the front end's sounds, the tuning values, and one
 * statistics record per level.
 */
class GameContent
{
public:
	//! The scene GUIDs of a theme (0 or 1) and of its alternative scene.
	static korvane::Guid themeScene(int32_t theme);

	static korvane::Guid themeAlternativeScene(int32_t theme);

	//! The block set of a theme; the first theme's is the fixed GUID level descriptions default to.
	static korvane::Guid themeVoxaSet(int32_t theme);

	static bool write(ContentDatabase& database);
};

}
