#pragma once

#include "Core/Ref.h"
#include "Framework/IAudioServer.h"

namespace palisar
{

/*! Creates the sound system over the driver the settings name ("Audio.Type") with its surround
 * environment, or leaves sound off: when "Audio.Enabled" is false, and when the sound system
 * cannot be created (sound muted). Only a type that names no sound driver fails create.
 */
class AudioServer : public IAudioServer
{
	KORVANE_RTTI_CLASS;

public:
	AudioServer();

	~AudioServer() override;

	bool create(const korvane::Settings* settings);

	void createResourceFactories(IEnvironment* environment) override;

	//! The master volume and the surround distances; the rest is read only at create.
	bool reconfigure(const korvane::Settings* settings) override;

	void destroy() override;

	korvane::sound::SoundSystem* getSoundSystem() override { return m_soundSystem; }

	korvane::sound::SurroundEnvironment* getSurroundEnvironment() override { return m_surroundEnvironment; }

private:
	korvane::Ref<korvane::sound::SoundSystem> m_soundSystem;
	korvane::Ref<korvane::sound::SurroundEnvironment> m_surroundEnvironment;
};

}
