#pragma once

#include <atomic>
#include "Platform/XAudio2/XAudio2.h"

namespace korvane::xaudio2
{

class MasteringVoice;

/*! The XAudio2 engine: owns SDL's audio subsystem from Initialize to its last release. Voices
 * hold a reference to it. There is no mixing graph: the one mastering voice stands for the
 * output device, and each source voice opens an SDL device in its own format.
 */
class Engine final : public IXAudio2
{
public:
	Engine() = default;

	HRESULT QueryInterface(REFIID riid, void** object) override;
	ULONG AddRef() override;
	ULONG Release() override;

	HRESULT Initialize(UINT32 flags, UINT32 processor) override;
	HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
		float maxFrequencyRatio, IXAudio2VoiceCallback* callback, const void* sendList, const void* effectChain) override;
	HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
		UINT32 flags, UINT32 deviceIndex, const void* effectChain) override;

	// Called by the mastering voice when it is destroyed.
	void masteringVoiceDestroyed(MasteringVoice* voice);

private:
	std::atomic<ULONG> m_references{ 1 };
	bool m_initialized = false;
	MasteringVoice* m_master = nullptr;

	~Engine();
};

}
