#pragma once

#include "Core/RefArray.h"

namespace game
{

class GameContext;
class GameEntity;
class Parameters;
class PlayerEntity;

/*! One fixed step of a ball, the player's or a ghost's: its controller's step, the ghost's fade
 * near the player, the collision events with blocks (leave the old, enter the new, update the
 * current), one collide-90 event per side contact, the overlaps with the other entities, the
 * flowers count for the pickups, the trigger tests, the jump and land events, the input and the
 * transport. `entities` are the level's game entities (blocks, pickups, triggers, the player and
 * its ghosts); a delta time below 0.000001 (a paused frame) changes nothing.
 */
void stepPlayer(GameContext* context, const korvane::RefArray<GameEntity>& entities, const Parameters* parameters,
	PlayerEntity* entity, float deltaTime);

//! A ghost's transparency at the distance from the player: invisible up to 0.75, opaque from 1.5.
float ghostTransparency(float distance);

}
