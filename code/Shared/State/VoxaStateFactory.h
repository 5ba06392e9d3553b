#pragma once

#include <cstdint>
#include <string>
#include "Core/Guid.h"
#include "Framework/State/IStateFactory.h"

namespace game
{

/*! The game's state factory. create sets up what lives as long as the game runs (the localised
 * text, the game's script classes, the online session with its leaderboards, the save game and
 * the level results over it, the game environment, the entity and resource factories) and
 * returns the start-up state. It keeps nothing it made: the holders keep it.
 *
 * The start group and level are kept as the command line gave them and read by nothing.
 */
class VoxaStateFactory : public palisar::IStateFactory
{
	KORVANE_RTTI_CLASS;

public:
	//! The static game description, read from the database by this GUID.
	static const korvane::Guid StaticGameInfoGuid;

	VoxaStateFactory(int32_t startGroup, int32_t startLevel, const std::wstring& language);

	korvane::Ref<palisar::IState> create(palisar::IEnvironment* environment) override;

	int32_t getStartGroup() const { return m_startGroup; }

	int32_t getStartLevel() const { return m_startLevel; }

	const std::wstring& getLanguage() const { return m_language; }

private:
	int32_t m_startLevel;
	int32_t m_startGroup;
	std::wstring m_language;
};

}
