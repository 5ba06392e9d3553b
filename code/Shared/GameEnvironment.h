#pragma once

#include <cstdint>
#include <string>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "Resource/ResourceRef.h"

namespace korvane::online
{
class ISession;
}

namespace korvane::sound
{
class Sound;
}

namespace game
{

class DynamicGameData;
class StaticGameInfo;
class Theme;
class VoxaSet;

/*! The game's own environment, made once at start-up and handed from state to state: the
 * player's progress, the static game description, the online session with the game's
 * statistics, and the theme of a level with its scene, block set and ambient sound.
 *
 * The theme of a level: theme 0 for the first group (and for a level the description does not
 * know); for every other group the save game's current theme, kept between 1 and the last theme.
 *
 * Stored nowhere: serialize passes no member.
 */
class GameEnvironment : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	GameEnvironment(StaticGameInfo* staticGameInfo, DynamicGameData* gameData, korvane::online::ISession* session);

	~GameEnvironment() override;

	bool serialize(korvane::ISerializer& s) override;

	DynamicGameData* getGameData() const { return m_gameData; }

	StaticGameInfo* getStaticGameInfo() const { return m_staticGameInfo; }

	korvane::online::ISession* getSession() const { return m_session; }

	//! "stat_1": the ball starts a jump.
	void increaseStatJumps();

	//! "stat_2": the rolling ball reaches a block's centre.
	void increaseStatRolls();

	//! "stat_5".
	void increaseStatFireStart();

	//! "stat_6".
	void increaseStatBlocksBroken();

	//! "stat_3": blocks and pickups pixelated in a completed run.
	void addLevelCompletionStat(float amount);

	uint32_t getThemeIndex(const korvane::Guid& levelGuid) const;

	/*! The theme's scene; when the theme has an alternative scene, every second call (counted
	 * over all levels and themes) gives the alternative instead.
	 */
	korvane::Guid getThemeScene(const korvane::Guid& levelGuid);

	//! Read by the load state's loader thread; reads only the description and the current theme.
	korvane::resource::ResourceRef<VoxaSet> getThemeVoxaSet(const korvane::Guid& levelGuid) const;

	korvane::resource::ResourceRef<korvane::sound::Sound> getThemeAmbientSound(const korvane::Guid& levelGuid) const;

	float getThemeAmbientVolume(const korvane::Guid& levelGuid) const;

private:
	korvane::Ref<DynamicGameData> m_gameData;
	korvane::Ref<StaticGameInfo> m_staticGameInfo;
	korvane::Ref<korvane::online::ISession> m_session;
	int32_t m_sceneToggle = 0;

	//! Adds the amount to the statistic's value; nothing while the session cannot give the value.
	void increaseStat(const wchar_t* statId, float amount);

	//! The level's theme; null only for a description without themes.
	const Theme* getTheme(const korvane::Guid& levelGuid) const;
};

}
