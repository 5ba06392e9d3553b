#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>
#include "Platform/Steam/SteamTypes.h"

namespace korvane::steam
{

/*! What the platform keeps of one account, as the stand-in stores it: a UTF-8 text file of
 * tab-separated lines,
 *
 *     user <id>                          persona <name>
 *     friend <id> <name>                 stat <name> <value>
 *     achievement <name> <0 or 1>        board <name> <sort method> <display type>
 *     entry <user id> <score>            (an entry of the board line above it)
 *
 * Lines the reader does not understand are skipped, so a damaged file loses only those lines.
 * Names cannot hold tabs or line ends; isStorableName tells.
 */
struct SteamAccount
{
	struct Friend
	{
		uint64 id;
		std::string name;
	};

	struct Entry
	{
		uint64 user;
		int32 score;
	};

	struct Board
	{
		std::string name;
		ELeaderboardSortMethod sortMethod = k_ELeaderboardSortMethodDescending;
		ELeaderboardDisplayType displayType = k_ELeaderboardDisplayTypeNumeric;
		//! In the order they were last changed, which breaks ties: the earlier score ranks first.
		std::vector<Entry> entries;

		//! The entries from rank 1 on.
		std::vector<Entry> ranked() const;

		//! The user's 1-based rank; 0 without an entry.
		int32 rankOf(uint64 user) const;

		//! Enters or replaces the user's score (moving it behind equal scores).
		void setScore(uint64 user, int32 score);

		const Entry* find(uint64 user) const;
	};

	uint64 userId = CSteamID(1, 1, k_EUniversePublic, k_EAccountTypeIndividual).ConvertToUint64();
	std::string personaName;
	// Deques: the platform hands out pointers to names, which must survive later additions.
	std::deque<Friend> friends;
	std::map<std::string, float> stats;
	std::map<std::string, bool> achievements;
	std::deque<Board> boards;

	//! Account files are a few kilobytes; this bounds what is read of one.
	static constexpr size_t MaxFileSize = 16 * 1024 * 1024;

	/*! Replaces the contents with the file's; a missing file gives an empty account (true). Only a
	 * regular file of at most MaxFileSize bytes is read: anything else is taken as empty, with a warning.
	 */
	bool load(const std::string& fileName);

	//! The contents as the file holds them; the platform stores them (SteamPlatform::storeAccount).
	std::string text() const;

	Board* findBoard(const std::string& name);

	static bool isStorableName(const std::string& name);
};

}
