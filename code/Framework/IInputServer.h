#pragma once

#include "Framework/IServer.h"

namespace korvane::input
{
class InputSystem;
class RumbleEffectPlayer;
}

namespace palisar
{

//! Input: the input system with its drivers and, when rumble is on, the rumble player.
class IInputServer : public IServer
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::input::InputSystem* getInputSystem() = 0;

	//! None while rumble is off.
	virtual korvane::input::RumbleEffectPlayer* getRumbleEffectPlayer() = 0;
};

}
