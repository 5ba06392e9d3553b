#pragma once

#include <cstdint>
#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The content's meshes, made in code: the blocks (the ghost block as "GhostBlock" and
 * "GhostFrame", the button as "OnButton" and "OffButton" for the composite visuals that name
 * those parts), the flowers, the ball's body and its death burst (a blend mesh whose target
 * "Burst" scatters the body), the menu screen and the scenes' ground.
 *
 * Blocks are one unit wide and a quarter unit high, so the walkable surface lies 0.125 above
 * the block's centre. Pickups stand on a block's top face: their meshes start at height 0.
 */
class MeshContent
{
public:
	enum Id : uint16_t
	{
		BlockNormal = 1,
		BlockIce,
		GhostBlock,
		GhostFrame,
		BlockBroken,
		Flower,
		Goal,
		OnButton,
		OffButton,
		BallBody,
		BallDeath,
		MovieScreen,
		Ground,
		BlockJump,
		SwitchLever,
		Last = SwitchLever
	};

	static constexpr float BallRadius = 0.25f;

	static korvane::Guid guid(Id id);

	static bool write(ContentDatabase& database);
};

}
