#include "Framework/InputServer.h"

#include "Core/Settings/Settings.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Framework/SettingsKeys.h"
#include "Input/Di8/InputDriverDi8.h"
#include "Input/IInputDevice.h"
#include "Input/InputSystem.h"
#include "Input/Rumble/RumbleEffect.h"
#include "Input/Rumble/RumbleEffectFactory.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Input/Win32/InputDriverWin32.h"
#include "Input/Xi/InputDriverXi.h"
#include "Resource/IResourceManager.h"

using namespace korvane;

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.InputServer", InputServer, IInputServer)

InputServer::InputServer() = default;

InputServer::~InputServer() = default;

bool InputServer::create(const Settings* settings)
{
	m_inputSystem = new input::InputSystem();
	m_inputSystem->addDriver(new input::InputDriverXi());

	// The driver writes its own lines when it cannot set itself up.
	Ref<input::InputDriverDi8> directInput = new input::InputDriverDi8();
	if (directInput->create())
		m_inputSystem->addDriver(directInput);

	m_inputSystem->addDriver(new input::InputDriverWin32());

	if (settings && keys::InputRumble.read(*settings))
		m_rumbleEffectPlayer = new input::RumbleEffectPlayer();
	return true;
}

void InputServer::createResourceFactories(IEnvironment* environment)
{
	environment->getResourceServer()->getResourceManager()->addFactory(new input::RumbleEffectFactory(environment->getDatabase()));
}

bool InputServer::reconfigure(const Settings* settings)
{
	if (!settings)
		return true;
	// A player let go with effects running would leave their motors on: nothing updates it again.
	if (m_rumbleEffectPlayer)
		m_rumbleEffectPlayer->stopAll();
	m_rumbleEffectPlayer = keys::InputRumble.read(*settings) ? new input::RumbleEffectPlayer() : nullptr;
	return true;
}

void InputServer::destroy()
{
	if (m_rumbleEffectPlayer)
		m_rumbleEffectPlayer->stopAll();
	m_rumbleEffectPlayer = nullptr;
	m_inputSystem = nullptr;
}

}
