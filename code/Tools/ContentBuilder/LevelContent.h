#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The twelve levels: ten in group 0, two in group 1. Each is a one-floor layout drawn as rows
 * of characters, stored as a level scene (`LevelSceneData`) whose level description places the
 * blocks and starts the ball, with the level's script beside it.
 *
 * Layout characters: '#' normal block, 'i' ice, 'g' glass (ghost block, switched on), 'o' glass
 * switched off, 'b' breakable, 's' normal block with a button, 'f' normal block with a flower,
 * 'S' normal block the ball starts on, 'G' normal block with the goal flower, '.' nothing.
 */
class LevelContent
{
public:
	//! Indices into the block set's "voxaEntities"; the block set writes its kinds in this order.
	enum BlockKind : int32_t
	{
		BkNormal = 0,
		BkIce = 1,
		BkGhost = 2,
		BkBroken = 3,
		BlockKindCount = 4
	};

	//! Indices into the block set's "pickupEntities".
	enum PickupKind : int32_t
	{
		PkFlower = 0,
		PkButton = 1,
		PkGoal = 2,
		PickupKindCount = 3
	};

	struct Level
	{
		std::wstring name;
		std::wstring hint;
		bool twoDmode = false;
		std::vector<std::wstring> rows;
	};

	struct Group
	{
		std::wstring name;
		std::vector<Level> levels;
	};

	static const std::vector<Group>& groups();

	//! The level scene of the global level number.
	static korvane::Guid sceneGuid(int32_t globalLevel);

	static korvane::Guid scriptGuid(int32_t globalLevel);

	//! Flowers on a level, the goal included.
	static int32_t countFlowers(const Level& level);

	//! Blocks that can be pixelated: every block of the level.
	static int32_t countBlocks(const Level& level);

	static bool write(ContentDatabase& database);
};

}
