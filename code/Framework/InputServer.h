#pragma once

#include "Core/Ref.h"
#include "Framework/IInputServer.h"

namespace palisar
{

/*! Creates the input system with its drivers, in the order the devices are then listed: the four
 * XInput pads, the DirectInput 8 devices (left out when that driver cannot set itself up), the
 * window system's keyboard and mouse; and, while "Input.Rumble" is on, the rumble effect player.
 */
class InputServer : public IInputServer
{
	KORVANE_RTTI_CLASS;

public:
	InputServer();

	~InputServer() override;

	//! Always succeeds.
	bool create(const korvane::Settings* settings);

	void createResourceFactories(IEnvironment* environment) override;

	//! Rumble on: a fresh player replaces the current one; off: its effects stop and it goes.
	bool reconfigure(const korvane::Settings* settings) override;

	void destroy() override;

	korvane::input::InputSystem* getInputSystem() override { return m_inputSystem; }

	korvane::input::RumbleEffectPlayer* getRumbleEffectPlayer() override { return m_rumbleEffectPlayer; }

private:
	korvane::Ref<korvane::input::InputSystem> m_inputSystem;
	korvane::Ref<korvane::input::RumbleEffectPlayer> m_rumbleEffectPlayer;
};

}
