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
 * blocks and starts the ball, with the level's script beside it; bonus triggers go into an
 * enabled layer of the scene, where the game context finds them.
 *
 * A layout is a map seen from above with the ball's forward (+z) up the page: the last row is
 * z = 0, and characters run along +x. The ball starts facing forward.
 *
 * Layout characters: '#' normal block, 'i' ice, 'g' glass (switched on), 'o' glass switched
 * off, 'b' breakable, 'j' jump block (the ball leaps three blocks ahead), 'w' switch block,
 * 's' normal block with a button, 'f' normal block with a flower, 't' normal block with a bonus
 * trigger above it, 'S' normal block the ball starts on, 'G' normal block with the goal flower,
 * '.' nothing.
 *
 * The first level of group 0 ("First Roll") is a straight corridor of six normal blocks that
 * runs forward from the start: holding only the Up arrow (forward) rolls the ball over its two
 * flowers onto the goal (score 120: 10 per flower, 100 for the goal), and nothing in it can
 * kill the ball. The end-to-end test relies on this.
 */
class LevelContent
{
public:
	//! Indices into the block set's "voxaEntities"; the block set writes its kinds in this order.
	enum BlockKind : int32_t
	{
		BkNormal = 0,
		BkIce = 1,
		BkGlass = 2,
		BkBreakable = 3,
		BkJump = 4,
		BkSwitch = 5,
		BlockKindCount = 6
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
