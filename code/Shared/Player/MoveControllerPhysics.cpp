/*
 * Drives a ball by input and physics in two halves. step examines the block under the ball, tells
 * ground from wall, and fits heading and gravity to the ground; move filters the input, lets the
 * logic act on the body, then copies the result to the movement state and records it. touchBlock
 * gathers up to two blocks, which step uses and then clears. The logic holds a pointer to this
 * controller's heading, so both halves work on the same turn.
 */
#include "Core/Math/Matrix44.h"
#include "Physics/DynamicBody.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Input/InputState.h"
#include "Shared/Player/MoveControllerPhysics.h"
#include "Shared/Player/MoveLogic.h"
#include "Shared/Player/MovementStateStorage.h"

namespace game
{

using namespace korvane;

// Stored type tests know the physics controller as a plain object.
KORVANE_IMPLEMENT_RTTI_CLASS(L"game.MoveControllerPhysics", MoveControllerPhysics, Object)

namespace
{

const Vector4 c_unitAxes[3] = {
	Vector4(1.0f, 0.0f, 0.0f, 0.0f),
	Vector4(0.0f, 1.0f, 0.0f, 0.0f),
	Vector4(0.0f, 0.0f, 1.0f, 0.0f),
};

//! The nearest of the block's six axis directions when it lies within a dot of 0.8, else the axis itself.
Vector4 snapToBlockAxes(const Vector4& axis, const Quaternion& blockRotation)
{
	Vector4 best = axis;
	// For a unit axis 0.8 is an angle of about 37 degrees, so at most one of the six directions
	// can pass.
	float bestDot = 0.8f;
	for (const Vector4& unit : c_unitAxes)
	{
		const Vector4 blockAxis = blockRotation.rotate(unit);
		for (const Vector4& candidate : { blockAxis, -blockAxis })
		{
			const float d = dot3(candidate, axis);
			if (d >= bestDot)
			{
				bestDot = d;
				best = candidate;
			}
		}
	}
	return best;
}

//! The rotation whose Z axis turns from `from`'s Z to lie across the up axis.
Quaternion rebuildAround(const Quaternion& from, const Vector4& up, const Quaternion& blockRotation)
{
	// With up along Y and b along Z, x comes out as X and z as Z, the identity. b must not be
	// parallel to up, as their cross product would then be zero.
	const Vector4 b = from.rotate(c_unitAxes[2]);
	const Vector4 x = snapToBlockAxes(normalize3(cross(up, b)), blockRotation);
	const Vector4 z = snapToBlockAxes(normalize3(cross(x, up)), blockRotation);
	const Matrix44 basis(x.asDirection(), up.asDirection(), z.asDirection(), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
	return Quaternion::fromMatrix(basis).normalized();
}

Vector4 positionOf(const Object* entity)
{
	// The cast is unchecked, so the caller must pass a non-null VoxaEntity; touchBlock stores no
	// other kind.
	return static_cast<const VoxaEntity*>(entity)->getTranslation().asPoint();
}

}

MoveControllerPhysics::MoveControllerPhysics(InputState* inputState, MovementStateStorage* storage)
:	MoveController(inputState, storage)
{
	m_logic = new MoveLogic(&m_heading, m_inputState, m_movementState.ptr());
}

MoveControllerPhysics::~MoveControllerPhysics() = default;

void MoveControllerPhysics::destroy()
{
	m_touchedBlocks[0] = nullptr;
	m_touchedBlocks[1] = nullptr;
	// From here on move returns at once. The logic goes before the base class lets go of the input
	// state it was given.
	m_logic = nullptr;
	MoveController::destroy();
}

void MoveControllerPhysics::reset(const Transform& transform, float radius)
{
	if (m_inputState)
		m_inputState->reset(false);
	m_movementState->reset(transform, radius);
	// With all three rotations equal and no time remaining, getCurrent returns this rotation and
	// never divides by the zero duration.
	m_heading.turnFrom = m_heading.turnTo = m_heading.moveDirection = transform.getRotation();
	m_heading.turnRemaining = 0.0f;
	m_heading.turnDuration = 0.0f;
}

void MoveControllerPhysics::step(float deltaTime, physics::DynamicBody* body, GameContext* context)
{
	if (!body)
		return;

	const float radius = m_movementState->m_radius;
	bool wall = false;
	// Nothing the sweep looks at changes within this analysis, so its answer also tells whether a
	// block is below.
	VoxaEntity* const found = findGroundBlock(context, body, radius);
	// found keeps the query's answer for m_blockBelow, while ground may still switch to a touched
	// block.
	VoxaEntity* ground = found;
	if (!ground)
		m_movementState->m_onGround = false;
	else
	{
		const Vector4 p = body->getTransform().getTranslation().asPoint();
		// The flag is only raised here. When the sweep finds a block but the ray misses, as at an
		// edge, the earlier value stands unless the block proves to be a wall.
		if (findBlockBelow(body, context, radius))
			m_movementState->m_onGround = true;

		// Between two blocks touched at once, the one ahead is the ground.
		if (m_touchedBlocks[0] && m_touchedBlocks[1])
		{
			// The vector runs from block to ball, so a negative dot means the block lies ahead:
			// one unit ahead gives -1. If neither is ahead, the block from the query stays.
			const Vector4 forward = m_heading.getForward();
			if (dot3(p - positionOf(m_touchedBlocks[0]), forward) < 0.0f)
				ground = m_touchedBlocks[0];
			else if (dot3(p - positionOf(m_touchedBlocks[1]), forward) < 0.0f)
				ground = m_touchedBlocks[1];
		}

		const Vector4 up = m_heading.getUp();
		Vector4 u = ground->getRotation().rotate(c_unitAxes[1]);
		// Flipping the block's Y axis to the heading's side lets an upside-down block count as
		// level ground.
		if (dot3(u, up) < 0.0f)
			u = -u;
		const float d = dot3(u, up);
		// A block tilted by 90 degrees gives 0 and is a wall, one by 45 gives 0.71 and realigns
		// the heading, and one by 10 gives 0.98, where only gravity follows.
		if (d < 0.2f)
		{
			m_movementState->m_onGround = false;
			wall = true;
		}
		else
		{
			if (d <= 0.9f)
				realign(u, ground->getRotation());
			if (context)
				context->setGravityDirection(-u);
		}
		// Both are written for a wall too, and keep their last values when no block was found.
		m_movementState->m_contactPosition = p;
		m_movementState->m_groundPosition = ground->getTranslation().asPoint();
	}

	m_movementState->m_blockBelow = found != nullptr;
	m_wallBlock = wall ? ground : nullptr;
	m_movementState->m_blocked = wall;
	// Cleared only now, because findGroundBlock and the choice above read them. Each step thus
	// sees just the touches reported since the last one.
	m_touchedBlocks[0] = nullptr;
	m_touchedBlocks[1] = nullptr;
}

void MoveControllerPhysics::move(float deltaTime, physics::DynamicBody* body, GameContext* context)
{
	if (!body || !m_logic)
		return;

	// The locked camera modes take away the turns, and in 2D forward and back as well.
	const int32_t lockMode = context ? context->getCameraLockMode() : 0;
	if (m_inputState && (lockMode == 1 || lockMode == 2))
	{
		// This has to come before the logic's update, which was given the same input state.
		m_inputState->clear(20);
		m_inputState->clear(21);
		if (lockMode == 2)
		{
			m_inputState->clear(16);
			m_inputState->clear(17);
		}
	}

	m_logic->update(body, context, deltaTime);

	const Transform transform = body->getTransform();
	m_movementState->m_bodyRotation = transform.getRotation();
	m_movementState->m_position = transform.getTranslation().asPoint();
	// This is the interpolated rotation, so during a turn the ground queries look down along the
	// heading reached so far.
	m_movementState->m_heading = m_heading.getCurrent();
	if (m_storage)
		m_storage->record(*m_movementState);
}

VoxaEntity* MoveControllerPhysics::findGroundBlock(GameContext* context, physics::DynamicBody* body, float radius)
{
	if (VoxaEntity* block = MoveController::findGroundBlock(context, body, radius))
		return block;
	// A touched block stands in when the sweep finds nothing, so step can still treat it as
	// ground; with no touch this is null.
	return m_touchedBlocks[0];
}

void MoveControllerPhysics::touchBlock(VoxaEntity* block)
{
	// The first two distinct blocks are kept; repeats and further blocks are dropped.
	if (!m_touchedBlocks[0])
		m_touchedBlocks[0] = block;
	else if (!m_touchedBlocks[1] && block != m_touchedBlocks[0])
		m_touchedBlocks[1] = block;
}

void MoveControllerPhysics::realign(const Vector4& up, const Quaternion& blockRotation)
{
	// getCurrent depends on the old times and target, so it must run before they are overwritten.
	// A new turn then begins where an unfinished one had got to, without a jump.
	m_heading.turnFrom = m_heading.getCurrent();
	m_heading.turnRemaining = m_heading.turnDuration = 0.2f;
	// Each rotation is rebuilt from its own old value, so facing and moving direction may go on
	// differing.
	m_heading.turnTo = rebuildAround(m_heading.turnTo, up, blockRotation);
	m_heading.moveDirection = rebuildAround(m_heading.moveDirection, up, blockRotation);
}

}
