#pragma once

#include "Platform/XAudio2/VoiceBase.h"

namespace korvane::xaudio2
{

class Engine;

// The engine's output: its channel count and rate. Source voices play straight to their own
// SDL device, so it holds nothing more than these and its volume.
class MasteringVoice final : public VoiceBase<IXAudio2MasteringVoice>
{
public:
	MasteringVoice(Engine* engine, UINT32 channels, UINT32 sampleRate);

	UINT32 getChannels() const { return m_channels; }
	UINT32 getSampleRate() const { return m_sampleRate; }

private:
	Engine* m_engine;
	UINT32 m_channels;
	UINT32 m_sampleRate;

	~MasteringVoice() override;
};

}
