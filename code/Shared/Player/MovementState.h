#pragma once

#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::script
{
class IScriptManager;
}

namespace game
{

/*! The ball as the movement controllers see it: where it is, how its heading and spin are
 * turned, what it stands on, and the switches level scripts set. Copied by value, never shared;
 * the quaternions stay of unit length.
 */
class alignas(16) MovementState : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	//! At the origin with identity rotations and radius 0.
	MovementState();

	//! Clears every flag but the three "allow" switches, which are set.
	void reset(const korvane::Transform& transform, float radius);

	void setAutoMove(bool autoMove) { m_autoMove = autoMove; }

	void setAutoJump(bool autoJump) { m_autoJump = autoJump; }

	void setAllowJump(bool allowJump) { m_allowJump = allowJump; }

	void setAllowMove(bool allowMove) { m_allowMove = allowMove; }

	void setAllowTurn(bool allowTurn) { m_allowTurn = allowTurn; }

	void setTransported(bool transported) { m_transported = transported; }

	bool getTransported() const { return m_transported; }

	//! The ball's spin.
	korvane::Quaternion m_bodyRotation;
	//! The controller's heading; its Y axis is the ball's up.
	korvane::Quaternion m_heading;
	korvane::Quaternion m_reserved;
	korvane::Vector4 m_position;
	//! The ball's centre at the last analysed ground contact.
	korvane::Vector4 m_contactPosition;
	//! Translation of the block the ball last stood on.
	korvane::Vector4 m_groundPosition;
	float m_radius = 0.0f;
	bool m_onGround = false;
	bool m_blocked = false;
	bool m_blockBelow = false;
	bool m_autoMove = false;
	bool m_autoJump = false;
	bool m_allowTurn = true;
	bool m_allowJump = true;
	bool m_allowMove = true;
	bool m_transported = false;
};

//! Registers "game.MovementState" with its switches.
void registerMovementStateClass(korvane::script::IScriptManager* scriptManager);

}
