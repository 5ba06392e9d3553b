/*
 * Ties the ball's body, meshes, effects and script events to a movement controller that decides
 * where it goes. updateTransport first carries out a pending transport, then lets the controller
 * move, and setTransform hands the resulting pose to the parts. Contacts arrive through
 * collisionCallback, which passes touched blocks to a physics controller. fireJumpEvents compares
 * the ground flag with the one it saw last to tell scripts of jumps and landings. Until
 * setController is called there is no movement state, and the plain transform is used instead.
 */
#include <algorithm>
#include <vector>
#include "Animation/Path/PathEntity.h"
#include "Core/Math/TransformPath.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Mesh/Blend/BlendMeshEntity.h"
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "Mesh/MeshEntity.h"
#include "Physics/CollisionInfo.h"
#include "Physics/DynamicBody.h"
#include "Physics/MethodCollisionListener.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/ParameterHandle.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/TrailEntity.h"
#include "Shared/Entity/TransientEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MoveControllerPhysics.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "Spray/EffectEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/GroupEntity.h"
#include "World/WorldContext.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.PlayerEntity", PlayerEntity, GameEntity)

namespace
{

const int32_t c_handleStripeTransform = render::getParameterHandle(L"StripeTransform");
const int32_t c_handleTransparency = render::getParameterHandle(L"Transparency");

const std::wstring c_eventSpawn = L"eventSpawn";
const std::wstring c_eventJump = L"eventJump";
const std::wstring c_eventLand = L"eventLand";
const std::wstring c_transportEffect = L"Transport";

//! How long the transport effect takes to fly to the target, and how long it is kept.
const float c_transportFlightTime = 0.25f;
const float c_transportEffectLifetime = 10.0f;

}

void PlayerEntity::AppearanceCallback::setParameters(render::ProgramParameters* programParameters)
{
	// The heading frame seen from the spinning ball: the stripe keeps pointing along the heading.
	Matrix44 stripe = Transform::identity().toMatrix44();
	// Without a controller the stripe matrix stays the identity.
	if (const MovementState* state = m_player->getMovementState())
	{
		const Transform heading(state->m_position, state->m_heading);
		// The mesh is drawn turned by m_bodyRotation; with its inverse multiplied in here the two
		// cancel and the heading's rotation remains.
		const Transform unspin(Vector4::zero(), state->m_bodyRotation.inverse());
		stripe = (unspin * heading).toMatrix44();
	}
	programParameters->setMatrixParameter(c_handleStripeTransform, stripe);
	programParameters->setFloatParameter(c_handleTransparency, m_player->m_transparency);
}

PlayerEntity::PlayerEntity(const resource::ResourceRef<script::IScriptContext>& script, GameEntityResources* resources, mesh::MeshEntity* character,
	physics::DynamicBody* body, world::SpatialEntity* moveEffect, world::SpatialEntity* spawnEffect, TrailEntity* moveTrail,
	mesh::BlendMeshEntity* deathEntity, const Transform& spawnTransform, float radius)
:	GameEntity(script, resources)
,	m_appearanceCallback(this)
,	m_body(body)
,	m_character(character)
,	m_moveEffect(moveEffect)
,	m_spawnEffect(spawnEffect)
,	m_moveTrail(moveTrail)
,	m_deathEntity(deathEntity)
,	m_spawnTransform(spawnTransform)
,	m_radius(radius)
{
	if (m_body)
	{
		// MoveLogic::update gets from the body back to the player through this pointer, for the
		// roll sound and the jump flag.
		m_body->setUserObject(this);
		m_body->setEnable(true);
		m_collisionListener = physics::createCollisionListener(this, &PlayerEntity::collisionCallback);
		m_body->addCollisionListener(m_collisionListener);
	}
	if (mesh::CompositeMeshEntity* composite = checkedCast<mesh::CompositeMeshEntity>(m_character.ptr()))
	{
		// The callback is a member handed over by its address, so the part must be made to let go
		// of it before this entity ends. A character that is not a composite gets no callback.
		if (Ref<mesh::MeshEntity> part = composite->getEntity(L"Body"))
			part->setParameterCallback(&m_appearanceCallback);
	}
	setSpawnEffectEnabled(false);
	// No controller is set yet, so the character and the death mesh take the spawn transform as it
	// is.
	setTransform(m_spawnTransform);
}

PlayerEntity::~PlayerEntity()
{
	// The ball's part may outlive this entity; it must not call back into it.
	if (mesh::CompositeMeshEntity* composite = checkedCast<mesh::CompositeMeshEntity>(m_character.ptr()))
	{
		if (Ref<mesh::MeshEntity> part = composite->getEntity(L"Body"))
			part->setParameterCallback(nullptr);
	}
}

void PlayerEntity::destroy()
{
	// Unlinked while the body still exists, so nothing that holds on to the body can reach a
	// destroyed player through it.
	if (m_body)
		m_body->setUserObject(nullptr);
	// Must come before m_character is released, as the part is reached through it.
	if (mesh::CompositeMeshEntity* composite = checkedCast<mesh::CompositeMeshEntity>(m_character.ptr()))
	{
		if (Ref<mesh::MeshEntity> part = composite->getEntity(L"Body"))
			part->setParameterCallback(nullptr);
	}
	destroyAndRelease(m_body);
	destroyAndRelease(m_character);
	destroyAndRelease(m_moveEffect);
	destroyAndRelease(m_spawnEffect);
	m_currentVoxa = nullptr;
	m_moveTrail = nullptr;
	m_controller = nullptr;
	m_collisionListener = nullptr;
	m_transportTarget = nullptr;
	GameEntity::destroy();
}

void PlayerEntity::update(const world::EntityUpdate* update)
{
	if (m_character)
		m_character->update(update);
	if (m_moveEffect)
		m_moveEffect->update(update);
	if (m_spawnEffect && m_spawnEffectEnabled)
		m_spawnEffect->update(update);
	if (m_moveTrail)
		m_moveTrail->update(update);
	if (m_dying && m_deathEntity)
	{
		m_deathTime += update->getDeltaTime();
		// The blend grows evenly and is held at 1: half of DeathDuration gives 0.5, twice of it
		// still 1.
		m_deathEntity->setBlendWeights({ std::min(m_deathTime / DeathDuration, 1.0f) });
		m_deathEntity->update(update);
	}
}

void PlayerEntity::setTransform(const Transform& transform)
{
	const MovementState* state = getMovementState();
	if (m_body)
		m_body->setTransform(transform);
	// With a controller the mesh shows the position and spin the controller last wrote, not the
	// argument. The body and the effects do take the argument.
	if (m_character)
		m_character->setTransform(state ? Transform(state->m_position, state->m_bodyRotation) : transform);
	if (m_moveEffect)
		m_moveEffect->setTransform(transform);
	if (m_spawnEffect)
		m_spawnEffect->setTransform(transform);
	// Each call adds a point, so the jumps made by a reset or a transport enter the trail too.
	if (m_moveTrail)
		m_moveTrail->addPosition(transform.getTranslation());
	// The offset lies in the heading's frame and so points at the block on tilted ground as well:
	// with radius 0.25 the mesh sits 0.375 down the ball's own up axis.
	if (m_deathEntity)
	{
		// Onto the centre height of the block under the ball.
		if (state)
			m_deathEntity->setTransform(Transform(state->m_position, state->m_heading) * Transform(Vector4(0.0f, -0.125f - m_radius, 0.0f, 0.0f), Quaternion::identity()));
		else
			m_deathEntity->setTransform(transform);
	}
	m_transform = transform;
}

bool PlayerEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb PlayerEntity::getBoundingBox() const
{
	return m_character ? m_character->getBoundingBox() : Aabb();
}

void PlayerEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	if (!getAllowedToRender())
		return;
	// One of three stands for the ball: the spawn effect while it is on, else the death mesh, else
	// the character. The move effect and the trail are drawn along with whichever it is.
	if (m_spawnEffect && m_spawnEffectEnabled)
		worldContext->render(worldRenderView, m_spawnEffect);
	else if (m_dying && m_deathEntity)
	{
		// Once the time is over nothing is drawn in the ball's place, because this branch still
		// keeps the character out.
		if (m_deathTime <= DeathDuration)
			worldContext->render(worldRenderView, m_deathEntity);
	}
	else if (m_character)
		worldContext->render(worldRenderView, m_character);
	if (m_moveEffect)
		worldContext->render(worldRenderView, m_moveEffect);
	if (m_moveTrail)
		worldContext->render(worldRenderView, m_moveTrail);
}

void PlayerEntity::reset()
{
	GameEntity::reset();
	// Enables a body that was switched off during the last attempt and takes its motion away, so
	// the ball starts at rest.
	if (m_body)
	{
		m_body->setEnable(true);
		m_body->setLinearVelocity(Vector4::zero());
		m_body->setAngularVelocity(Vector4::zero());
		m_body->reset();
	}
	setTransform(m_spawnTransform);
	// The block must not go on listing the ball it no longer carries.
	if (m_currentVoxa)
		m_currentVoxa->removeCollisionPartner(this);
	m_currentVoxa = nullptr;
	m_sideContact = false;
}

void PlayerEntity::eventSpawn(GameContext* context)
{
	callPlayerEvent(c_eventSpawn, context);
}

void PlayerEntity::setSpawnTransform(const Transform& transform)
{
	// Does not move the ball; the next reset puts it here.
	m_spawnTransform = transform;
}

bool PlayerEntity::getSpawnTransform(Transform& outTransform) const
{
	outTransform = m_spawnTransform;
	return true;
}

void PlayerEntity::setController(MoveController* controller)
{
	m_controller = controller;
}

MovementState* PlayerEntity::getMovementState() const
{
	// Null before setController and again after destroy, so callers have to test it.
	return m_controller ? &m_controller->getMovementState() : nullptr;
}

void PlayerEntity::setSpawnEffectEnabled(bool enabled)
{
	m_spawnEffectEnabled = enabled;
	// For any other type of entity the flag alone does the work, by keeping it out of update and
	// render.
	if (spray::EffectEntity* effect = checkedCast<spray::EffectEntity>(m_spawnEffect.ptr()))
		effect->setEnable(enabled);
}

void PlayerEntity::spawnTransportEffect(GameContext* context, const Vector4& to)
{
	GameEntityResources* resources = getResources();
	// If one of these is missing only the effect is skipped; the transport itself goes on in
	// updateTransport.
	if (!resources || !context || !context->getEnvironment() || !context->getRootGroup())
		return;
	resource::ResourceRef<spray::Effect> effect = resources->findEffect(c_transportEffect);
	palisar::IResourceServer* resourceServer = context->getEnvironment()->getResourceServer();
	if (!effect.get() || !resourceServer)
		return;

	Ref<spray::EffectEntity> effectEntity = new spray::EffectEntity(m_transform, resourceServer->getResourceManager(), effect);
	const world::EntityUpdate firstUpdate(1.0f / 60.0f);
	// Advances the effect by one step of 1/60 s before it enters the world.
	effectEntity->update(&firstUpdate);

	TransformPath path;
	TransformPath::Frame frame;
	// The flight starts at the ball's present place, so this method has to run before the ball is
	// moved to the target.
	frame.position = m_transform.getTranslation().asPoint();
	path.insert(0.0f, frame);
	frame.position = to.asPoint();
	path.insert(c_transportFlightTime, frame);
	Ref<animation::PathEntity> pathEntity = new animation::PathEntity(Transform::identity(), path, animation::TmOnce, effectEntity);

	world::GroupEntity* rootGroup = context->getRootGroup();
	// The flight takes 0.25 s of the 10 s lifetime, which leaves the effect 9.75 s at the target
	// to run out.
	rootGroup->addEntity(new TransientEntity(rootGroup, pathEntity, c_transportEffectLifetime));
}

void PlayerEntity::setTransportTarget(world::SpatialEntity* target)
{
	// Only notes the target; the next updateTransport with a controller carries it out. A second
	// call before that replaces the first.
	m_transportTarget = target;
}

void PlayerEntity::fireJumpEvents(GameContext* context)
{
	if (m_jumped)
	{
		// Cleared before the script runs, so a jump flagged during the call is kept for the next
		// time.
		m_jumped = false;
		callPlayerEvent(c_eventJump, context);
	}

	const MovementState* state = getMovementState();
	if (!state)
		return;
	const bool onGround = state->m_onGround;
	// Only the change counts: off, on, on gives one landing.
	if (onGround && !m_wasOnGround)
	{
		callPlayerEvent(c_eventLand, context);
		// Read after eventLand, whose script may have set another block. The local reference keeps
		// the block alive if its own land event replaces m_currentVoxa.
		if (Ref<VoxaEntity> block = m_currentVoxa; block && block->allowedToEnter())
			block->firePlayerLandEvent(context, this);
	}
	// Stores the value read before the scripts ran, the same one the test above used.
	m_wasOnGround = onGround;
}

void PlayerEntity::updateTransport(GameContext* context, float deltaTime)
{
	if (!m_controller)
		return;

	// Comes before the move, so that the controller's step already starts from the arrival point.
	if (m_transportTarget)
	{
		Transform target;
		m_transportTarget->getTransform(target);
		// Has to precede setTransform, which overwrites the starting point of the effect.
		spawnTransportEffect(context, target.getTranslation());
		const Quaternion& rotation = target.getRotation();
		// Puts the ball's centre above the target along the target's own up: with radius 0.25 by
		// 0.375.
		const Transform arrival(target.getTranslation() + rotation.rotate(Vector4(0.0f, m_radius + 0.125f, 0.0f, 0.0f)), rotation);
		setTransform(arrival);
		// Gravity follows the target's tilt; an unrotated target gives (0, -1, 0).
		if (context)
			context->setGravityDirection(-rotation.rotate(Vector4(0.0f, 1.0f, 0.0f, 0.0f)));
		// Makes the transport happen once.
		m_transportTarget = nullptr;
		m_controller->reset(arrival, m_radius);
		// Set after the reset because MovementState::reset clears this flag.
		m_controller->getMovementState().m_transported = true;
		if (m_body)
		{
			// No speed or spin is carried through the transport.
			m_body->setAngularVelocity(Vector4::zero());
			m_body->setLinearVelocity(Vector4::zero());
		}
	}

	// The move may let go of the controller through a script; hold it for the step.
	Ref<MoveController> controller = m_controller;
	controller->move(deltaTime, m_body, context);
	if (m_body)
		setTransform(m_body->getTransform());
	else
	{
		const MovementState& state = controller->getMovementState();
		// Without a body, the pose the controller has just written stands in for the simulated
		// one.
		setTransform(Transform(state.m_position, state.m_heading));
	}
}

void PlayerEntity::setCurrentVoxaEntity(VoxaEntity* block)
{
	// The link is held in two partner lists, the block's and the player's, so both ends are undone
	// before the new block is linked. Passing null just leaves the old block.
	if (m_currentVoxa)
	{
		m_currentVoxa->removeCollisionPartner(this);
		removeCollisionPartner(m_currentVoxa);
	}
	m_currentVoxa = block;
	if (m_currentVoxa)
	{
		m_currentVoxa->addCollisionPartner(this);
		addCollisionPartner(m_currentVoxa);
	}
}

void PlayerEntity::setDeathEntity()
{
	m_dying = true;
	// A further call starts the death blend over.
	m_deathTime = 0.0f;
}

void PlayerEntity::stopRollSound()
{
	m_rolling = false;
	// Requests not yet acted on are dropped too, so a start asked for earlier cannot bring the
	// sound back.
	m_rollSoundStart = false;
	m_rollSoundStop = false;
}

void PlayerEntity::collisionCallback(const physics::CollisionInfo& collisionInfo)
{
	if (!m_body)
		return;
	// The player's body may be either one of the pair.
	physics::Body* other = collisionInfo.body1 == m_body.ptr() ? collisionInfo.body2 : collisionInfo.body1;
	VoxaEntity* block = other ? checkedCast<VoxaEntity>(other->getUserObject()) : nullptr;
	MoveControllerPhysics* controller = checkedCast<MoveControllerPhysics>(m_controller.ptr());
	// Under another kind of controller, such as the replay, the cast gives null and contacts are
	// ignored.
	if (!block || !controller)
		return;
	const Vector4 position = m_body->getTransform().getTranslation().asPoint();
	// Only a block within the ball's radius plus 0.01 of its centre counts as touched; with radius
	// 0.25 the reach is 0.26.
	if (block->isWithinDistance(position, Vector4(m_radius + 0.01f, 0.0f, 0.0f, 0.0f)))
		controller->touchBlock(block);
}

void PlayerEntity::callPlayerEvent(const std::wstring& name, GameContext* context)
{
	if (!prepareScript())
		return;
	// Holds the player and its script context through the call, in case the script lets go of the
	// last other reference to either.
	Ref<PlayerEntity> self(this);
	Ref<script::IScriptContext> scriptContext = getScriptContext();
	// The script function receives the player first and the context second.
	const script::Any argv[] = { script::Any(static_cast<Object*>(this)), script::Any(static_cast<Object*>(context)) };
	scriptContext->executeFunction(name, 2, argv);
}

void registerPlayerEntityClass(script::IScriptManager* scriptManager)
{
	Ref<script::AutoScriptClass<PlayerEntity>> playerClass = new script::AutoScriptClass<PlayerEntity>();
	// Through this state scripts reach the movement switches, which registerMovementStateClass
	// registers separately.
	playerClass->addMethod(L"getMovementState", &PlayerEntity::getMovementState);
	playerClass->addMethod(L"setTransparency", &PlayerEntity::setTransparency);
	playerClass->addMethod(L"getTransparency", &PlayerEntity::getTransparency);
	playerClass->addMethod(L"setCurrentVoxaEntity", &PlayerEntity::setCurrentVoxaEntity);
	playerClass->addMethod(L"getCurrentVoxaEntity", &PlayerEntity::getCurrentVoxaEntity);
	playerClass->addMethod(L"setDeathEntity", &PlayerEntity::setDeathEntity);
	playerClass->addMethod(L"stopRollSound", &PlayerEntity::stopRollSound);
	playerClass->addMethod(L"isRolling", &PlayerEntity::isRolling);
	scriptManager->registerClass(playerClass);
}

}
