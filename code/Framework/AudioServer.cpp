/*
 * Builds a sound system over a driver made by name from the settings, and keeps it only once its
 * own create has succeeded. From then on a null m_soundSystem means that sound is off, and the
 * later calls test it before they register the sound factory, apply new settings or shut down. The
 * surround environment is made and dropped together with it.
 */
#include "Framework/AudioServer.h"

#include <algorithm>

#include "Core/Log/Log.h"
#include "Core/Settings/Settings.h"
#include "Framework/CreateByName.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Framework/SettingsKeys.h"
#include "Resource/IResourceManager.h"
#include "Sound/ISoundDriver.h"
#include "Sound/Resources/SoundFactory.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundEnvironment.h"

using namespace korvane;

namespace palisar
{
namespace
{

// Handed to the driver as block size and queue length: 3 blocks of 1024 samples, 3072 in all.
constexpr uint32_t SamplesPerFrame = 1024;
constexpr uint32_t MixerFrames = 3;
// More output channels than this select full surround.
constexpr int32_t StereoChannels = 5;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.AudioServer", AudioServer, IAudioServer)

AudioServer::AudioServer() = default;

AudioServer::~AudioServer() = default;

bool AudioServer::create(const Settings* settings)
{
	if (!settings)
		return false;

	if (!keys::AudioEnabled.read(*settings))
	{
		log::info << L"Audio disabled; audio server initialization skipped" << Endl;
		// Disabled sound counts as success with both members left null, so true does not mean that
		// a sound system exists.
		return true;
	}

	Ref<sound::ISoundDriver> driver = createByName<sound::ISoundDriver>(keys::AudioType.read(*settings));
	if (!driver)
		return false;

	Ref<sound::SoundSystem> soundSystem = new sound::SoundSystem(driver);

	// Counts outside what the fields hold are cut to them rather than wrapped.
	const int32_t hwChannels = keys::AudioHwChannels.read(*settings);
	sound::SoundSystemCreateDesc desc;
	desc.channels = uint32_t(std::max(keys::AudioChannels.read(*settings), 0));
	desc.driverDesc.sampleRate = uint32_t(std::max(keys::AudioSampleRate.read(*settings), 0));
	// The clamp comes before the narrowing cast: 300 becomes 255, where the cast alone would give
	// 44.
	desc.driverDesc.bitsPerSample = uint8_t(std::clamp(keys::AudioBitsPerSample.read(*settings), 0, 0xFF));
	desc.driverDesc.hwChannels = uint16_t(std::clamp(hwChannels, 0, 0xFFFF));
	desc.driverDesc.blockSamples = SamplesPerFrame;
	desc.driverDesc.queuedBlocks = MixerFrames;
	if (!soundSystem->create(desc))
	{
		log::error << L"Audio server failed; unable to create sound system, sound muted" << Endl;
		return true;
	}

	m_soundSystem = soundSystem;
	// The surround flag uses the channel count as read, before clamping: 6 gives true, 5 or 2
	// gives false.
	m_surroundEnvironment = new sound::SurroundEnvironment(
		keys::AudioSurroundMaxDistance.read(*settings),
		keys::AudioSurroundInnerRadius.read(*settings),
		hwChannels > StereoChannels);
	m_soundSystem->setVolume(keys::AudioMasterVolume.read(*settings));
	return true;
}

void AudioServer::createResourceFactories(IEnvironment* environment)
{
	// Without a sound system there is nothing to play: sound resources stay unbound.
	if (!m_soundSystem)
		return;
	environment->getResourceServer()->getResourceManager()->addFactory(new sound::SoundFactory(environment->getDatabase(), m_soundSystem));
}

bool AudioServer::reconfigure(const Settings* settings)
{
	if (!m_soundSystem || !settings)
		return true;
	m_soundSystem->setVolume(keys::AudioMasterVolume.read(*settings));
	// No null test is needed here, since create sets this member whenever it sets m_soundSystem.
	m_surroundEnvironment->setMaxDistance(keys::AudioSurroundMaxDistance.read(*settings));
	m_surroundEnvironment->setInnerRadius(keys::AudioSurroundInnerRadius.read(*settings));
	return true;
}

void AudioServer::destroy()
{
	m_surroundEnvironment = nullptr;
	if (m_soundSystem)
	{
		m_soundSystem->destroy();
		// Cleared after its destroy, so a second call finds null and does nothing.
		m_soundSystem = nullptr;
	}
}

}
