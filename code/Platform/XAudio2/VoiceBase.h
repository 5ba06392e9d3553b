#pragma once

#include <atomic>
#include "Platform/XAudio2/XAudio2.h"

namespace korvane::xaudio2
{

// What every voice does alike: keeps its volume and deletes itself when destroyed.
template <class Interface>
class VoiceBase : public Interface
{
public:
	HRESULT SetVolume(float volume, UINT32 operationSet) override
	{
		m_volume.store(volume);
		return S_OK;
	}

	void GetVolume(float* volume) override
	{
		if (volume)
			*volume = m_volume.load();
	}

	void DestroyVoice() override { delete this; }

protected:
	float volume() const { return m_volume.load(); }

private:
	std::atomic<float> m_volume{ 1.0f };
};

}
