/*
 * Drives an engine's life from SDL audio start-up to its last release, handing out voices in a
 * fixed order. Initialize must succeed before a mastering voice can be made, and source voices are
 * refused until that mastering voice exists. Failures armed through the failure switch surface
 * here as error codes. The reference count starts at one for the creator, and reaching zero
 * deletes the engine.
 */
#include <SDL.h>
#include <new>
#include "Platform/XAudio2/Engine.h"
#include "Platform/XAudio2/FailureSwitch.h"
#include "Platform/XAudio2/MasteringVoice.h"
#include "Platform/XAudio2/SourceVoice.h"

namespace korvane::xaudio2
{

Engine::~Engine()
{
	// Gives back just the subsystem use that a successful Initialize took, since SDL counts them.
	if (m_initialized)
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

HRESULT Engine::QueryInterface(REFIID riid, void** object)
{
	if (!object)
		return E_POINTER;
	if (riid == IID_IUnknown || riid == IID_IXAudio2)
	{
		AddRef();
		*object = static_cast<IXAudio2*>(this);
		return S_OK;
	}
	*object = nullptr;
	return E_NOINTERFACE;
}

ULONG Engine::AddRef()
{
	return ++m_references;
}

ULONG Engine::Release()
{
	// The count is kept in a local because the member is gone after the delete.
	const ULONG left = --m_references;
	if (left == 0)
		delete this;
	return left;
}

HRESULT Engine::Initialize(UINT32 flags, UINT32 processor)
{
	if (m_initialized)
		return XAUDIO2_E_INVALID_CALL;
	if (takeFailure(FailurePoint::Initialize))
		return E_FAIL;
	// SDL counts subsystem users, so several engines (or the window layer) may share it.
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
		return E_FAIL;
	m_initialized = true;
	return S_OK;
}

HRESULT Engine::CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
	UINT32 flags, UINT32 deviceIndex, const void* effectChain)
{
	if (!voice)
		return E_POINTER;
	*voice = nullptr;
	if (!m_initialized || m_master)
		return XAUDIO2_E_INVALID_CALL;
	if (inputChannels > XAUDIO2_MAX_AUDIO_CHANNELS || (inputSampleRate != XAUDIO2_DEFAULT_SAMPLERATE &&
		(inputSampleRate < XAUDIO2_MIN_SAMPLE_RATE || inputSampleRate > XAUDIO2_MAX_SAMPLE_RATE)))
		return E_INVALIDARG;
	// The armed failure is tested after the argument checks, so a rejected call does not use it
	// up.
	if (takeFailure(FailurePoint::CreateMasteringVoice) || SDL_GetCurrentAudioDriver() == nullptr)
		return XAUDIO2_E_DEVICE_INVALIDATED;

	// Defaults are what the output device reports, else stereo at 44.1 kHz.
	SDL_AudioSpec spec = {};
	const bool known = SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0;
	// Channels and rate fall back separately: asking for 1 channel at the default rate on a 48000
	// Hz device gives 1 and 48000.
	const UINT32 channels = inputChannels != XAUDIO2_DEFAULT_CHANNELS ? inputChannels : (known && spec.channels ? spec.channels : 2);
	const UINT32 rate = inputSampleRate != XAUDIO2_DEFAULT_SAMPLERATE ? inputSampleRate : (known && spec.freq > 0 ? UINT32(spec.freq) : 44100);

	m_master = new (std::nothrow) MasteringVoice(this, channels, rate);
	if (!m_master)
		return E_OUTOFMEMORY;
	*voice = m_master;
	return S_OK;
}

HRESULT Engine::CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
	float maxFrequencyRatio, IXAudio2VoiceCallback* callback, const void* sendList, const void* effectChain)
{
	if (!voice)
		return E_POINTER;
	*voice = nullptr;
	if (!m_master)
		return XAUDIO2_E_INVALID_CALL;
	if (takeFailure(FailurePoint::CreateSourceVoice))
		return XAUDIO2_E_DEVICE_INVALIDATED;
	SourceVoice* created = nullptr;
	const HRESULT hr = SourceVoice::create(this, format, callback, &created);
	*voice = created;
	return hr;
}

void Engine::masteringVoiceDestroyed(MasteringVoice* voice)
{
	// Clearing the pointer lets CreateMasteringVoice succeed again.
	if (m_master == voice)
		m_master = nullptr;
}

}
