#pragma once

#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/RefArray.h"
#include "Shared/Data/AchivementInfo.h"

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

	//! The achievements the description lists, in its order.
	static korvane::RefArray<AchivementInfo> achievements();

	//! The online statistics the game counts.
	static std::vector<std::string> statistics();

	/*! The statistics and achievements the game declares to the online platform, in the platform
	 * stand-in's declaration format: a "stat" line for each statistic, starting at 0, and an
	 * "achievement" line for each achievement, not reached.
	 */
	static bool writeOnlineDeclarations(const std::wstring& fileName);
};

}
