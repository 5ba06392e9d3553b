/*
 * Moves one ball by one step and delivers what follows from its new position. The controller moves
 * the ball first; block contacts, entity overlaps, triggers and jump events are then worked out
 * from the result, and input and transport come last. Contact state kept on the entities turns
 * continuous touching into separate enter, update and leave events. Handlers run in the middle of
 * the step and may replace the ball's controller, so code after them must not rely on the one that
 * was stepped.
 */
#include "Core/Math/Aabb.h"
#include "Framework/IEnvironment.h"
#include "Framework/IInputServer.h"
#include "Input/InputSystem.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Input/InputState.h"
#include "Shared/Parameters.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/State/PlayerStep.h"

namespace game
{

using namespace korvane;

namespace
{

const float MinimumDeltaTime = 0.000001f;

// The entity remembers the block it stands on, and comparing that with the block now below it
// yields the events. Rolling from block A to B gives leave on A, enter on B and update on B;
// staying on B gives the update alone.
void collideWithBlocks(GameContext* context, PlayerEntity* entity, MoveController* controller, float deltaTime)
{
	if (controller->getMovementState().m_onGround)
	{
		Ref<VoxaEntity> block = controller->findGroundBlock(context, entity->getBody(), entity->getRadius());
		Ref<VoxaEntity> current = entity->getCurrentVoxaEntity();
		if (block != current)
		{
			if (current)
				current->eventCollideLeave(context, entity);
			if (block)
				block->eventCollideEnter(context, entity);
			entity->setCurrentVoxaEntity(block);
		}
		if (Ref<VoxaEntity> standing = entity->getCurrentVoxaEntity())
			standing->eventCollideUpdate(context, entity, deltaTime);
	}
	else if (Ref<VoxaEntity> current = entity->getCurrentVoxaEntity())
	{
		// Losing the ground ends the contact, so landing on the same block again raises a new
		// enter.
		current->eventCollideLeave(context, entity);
		entity->setCurrentVoxaEntity(nullptr);
	}

	// Once per contact: not again until a step without a side hit. A block's script may have
	// restarted the run: the side hit is then the new controller's, which has none yet.
	controller = entity->getController();
	if (Ref<VoxaEntity> wall = controller ? controller->getWallBlock() : nullptr)
	{
		if (!entity->getSideContact())
		{
			wall->eventCollide90Enter(context, entity, deltaTime);
			entity->setSideContact(true);
		}
	}
	else
		entity->setSideContact(false);
}

// Pickups use their own distance test. Others are treated as spheres with half the box's x extent
// as radius: a ball of radius 0.5 and a box 2 wide overlap up to a centre distance of 1.5,
// touching included.
bool overlaps(GameEntity* other, const Transform& otherTransform, const Vector4& position, float radius)
{
	if (const PickupEntity* pickup = checkedCast<PickupEntity>(other))
		return pickup->isWithinDistance(position, Vector4(radius, radius, radius, 0.0f));
	const Aabb box = other->getBoundingBox();
	const float halfExtent = (box.mx.x - box.mn.x) * 0.5f;
	return length3(position - otherTransform.getTranslation()) - radius - halfExtent <= 0.0f;
}

void collideWithEntities(GameContext* context, const RefArray<GameEntity>& entities, PlayerEntity* entity, const Vector4& position, float deltaTime)
{
	const Aabb box = entity->getBoundingBox();
	// A minimum above the maximum marks an empty box. Such a ball takes part in no overlap events,
	// and contacts already recorded stay as they are.
	if (box.mn.x > box.mx.x)
		return;
	for (GameEntity* other : entities)
	{
		// Blocks are left to collideWithBlocks, which works from the controller's contacts instead
		// of distances.
		if (!other || other == entity || checkedCast<VoxaEntity>(other))
			continue;
		Transform otherTransform;
		if (!other->getTransform(otherTransform))
			continue;
		if (overlaps(other, otherTransform, position, entity->getRadius()))
		{
			// Each side is asked about the contact separately, so enter or leave reaches just the
			// side whose answer is out of date. The update goes to the other entity alone, in the
			// step of the enter too.
			if (!other->isCollidingWith(entity))
				other->eventCollideEnter(context, entity);
			if (!entity->isCollidingWith(other))
				entity->eventCollideEnter(context, other);
			other->eventCollideUpdate(context, entity, deltaTime);
		}
		else
		{
			if (other->isCollidingWith(entity))
				other->eventCollideLeave(context, entity);
			if (entity->isCollidingWith(other))
				entity->eventCollideLeave(context, other);
		}
	}
}

}

float ghostTransparency(float distance)
{
	if (distance >= 1.5f)
		return 0.0f;
	if (distance <= 0.75f)
		return 1.0f;
	// Linear between the two limits: a distance of 1.125 gives 1 - 0.375 / 0.75 = 0.5.
	return 1.0f - (distance - 0.75f) / 0.75f;
}

void stepPlayer(GameContext* context, const RefArray<GameEntity>& entities, const Parameters* parameters, PlayerEntity* entity, float deltaTime)
{
	if (!entity || deltaTime < MinimumDeltaTime)
		return;
	// Scripts run below; one may restart the run (the game context's createPlayer) and let go of
	// this controller, so it is held for the step and the ball's current one is read after them.
	Ref<MoveController> controller = entity->getController();
	if (!controller)
	{
		// A ball without a controller is hidden, and the rest of the step is skipped: no events,
		// triggers or input.
		entity->setTransparency(1.0f);
		return;
	}
	controller->step(deltaTime, entity->getBody(), context);
	// Copied before the handlers run, so the overlap tests use the place this move reached even if
	// a script restarts the run.
	const Vector4 position = controller->getMovementState().m_position;

	PlayerEntity* player = context->getPlayer();
	// The player itself stays opaque. A ghost is hidden when there is no player with a controller
	// to measure the distance from.
	if (entity == player || !player || !player->getController())
		entity->setTransparency(entity == player ? 0.0f : 1.0f);
	else
		entity->setTransparency(ghostTransparency(length3(position - player->getController()->getMovementState().m_position)));

	collideWithBlocks(context, entity, controller, deltaTime);
	collideWithEntities(context, entities, entity, position, deltaTime);

	const int32_t stars = parameters ? parameters->get(L"STARS") : 0;
	for (GameEntity* other : entities)
	{
		if (PickupEntity* pickup = checkedCast<PickupEntity>(other))
			pickup->setStars(stars);
	}
	for (GameEntity* other : entities)
	{
		if (other && other != entity)
			other->updateTriggers(context, entity);
	}

	entity->fireJumpEvents(context);

	// This may be null or another object than the one stepped above; the input belongs to
	// whichever is current now.
	MoveController* current = entity->getController();
	InputState* inputState = current ? current->getInputState() : nullptr;
	palisar::IInputServer* inputServer = context->getEnvironment() ? context->getEnvironment()->getInputServer() : nullptr;
	if (inputState)
	{
		// With input disabled or no input server the state is reset, so it does not keep its last
		// reading.
		if (context->getEnablePlayerInput() && inputServer)
			inputState->update(inputServer->getInputSystem());
		else
			inputState->reset(false);
	}
	entity->updateTransport(context, deltaTime);
}

}
