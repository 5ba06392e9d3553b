/*
 * Gives a movement state its starting values and offers its level switches to scripts. The
 * constructor uses the same reset as a restart, so a new state and a reset one differ in pose and
 * radius only.
 */
#include "Script/AutoScriptClass.h"
#include "Script/IScriptManager.h"
#include "Shared/Player/MovementState.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.MovementState", MovementState, Object)

MovementState::MovementState()
{
	reset(Transform::identity(), 0.0f);
}

void MovementState::reset(const Transform& transform, float radius)
{
	m_bodyRotation = Quaternion::identity();
	m_heading = transform.getRotation();
	m_reserved = Quaternion::identity();
	m_position = transform.getTranslation().asPoint();
	// Contact and ground point start out equal, so the offset MoveLogic takes between them is zero
	// until one of them is written.
	m_contactPosition = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	m_groundPosition = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	m_radius = radius;
	m_onGround = false;
	m_blocked = false;
	m_blockBelow = false;
	m_autoMove = false;
	m_autoJump = false;
	m_allowTurn = true;
	m_allowJump = true;
	m_allowMove = true;
	m_transported = false;
}

void registerMovementStateClass(script::IScriptManager* scriptManager)
{
	// Scripts get the switches registered here; the contact flags and positions are not among
	// them.
	Ref<script::AutoScriptClass<MovementState>> scriptClass = new script::AutoScriptClass<MovementState>();
	scriptClass->addMethod(L"setAutoMove", &MovementState::setAutoMove);
	scriptClass->addMethod(L"setAutoJump", &MovementState::setAutoJump);
	scriptClass->addMethod(L"setAllowJump", &MovementState::setAllowJump);
	scriptClass->addMethod(L"setAllowMove", &MovementState::setAllowMove);
	scriptClass->addMethod(L"setAllowTurn", &MovementState::setAllowTurn);
	scriptClass->addMethod(L"setTransported", &MovementState::setTransported);
	scriptClass->addMethod(L"getTransported", &MovementState::getTransported);
	scriptManager->registerClass(scriptClass);
}

}
