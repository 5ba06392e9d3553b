#pragma once

#include "Framework/IServer.h"

namespace korvane::sound
{
class SoundSystem;
class SurroundEnvironment;
}

namespace palisar
{

//! Sound: the sound system over the driver the settings name, or none when sound is off.
class IAudioServer : public IServer
{
	KORVANE_RTTI_CLASS;

public:
	//! None while sound is off.
	virtual korvane::sound::SoundSystem* getSoundSystem() = 0;

	//! Present exactly when the sound system is.
	virtual korvane::sound::SurroundEnvironment* getSurroundEnvironment() = 0;
};

}
