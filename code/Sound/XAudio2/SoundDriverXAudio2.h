#pragma once

#include <cstdint>
#include "Core/Thread/Event.h"
#include "Sound/ISoundDriver.h"

struct IXAudio2;
struct IXAudio2MasteringVoice;
struct IXAudio2SourceVoice;

namespace korvane::sound
{

/*! Output through XAudio2: a mastering voice and one streaming source voice in the system's
 * format. Each mixed block is converted to interleaved 8- or 16-bit PCM in one of three device
 * buffers used in turn and queued on the voice; the voice's callback pulses an event at every
 * buffer end, and wait blocks on it until at most two buffers are queued, so the device always
 * has two blocks ahead while the next is converted.
 *
 * wait looks at the calling thread's stop flag every 100 ms, so a device that stopped reporting
 * buffer ends cannot keep the submit thread, and with it shutdown, waiting for ever.
 */
class SoundDriverXAudio2 : public ISoundDriver
{
	KORVANE_RTTI_CLASS;

public:
	SoundDriverXAudio2();

	~SoundDriverXAudio2() override;

	bool create(const SoundDriverDesc& desc, Ref<ISoundMixer>& outMixer) override;

	void destroy() override;

	void wait() override;

	void submit(const SampleBlock& block) override;

private:
	class VoiceCallback;

	IXAudio2* m_engine = nullptr;
	VoiceCallback* m_voiceCallback = nullptr;
	IXAudio2MasteringVoice* m_masteringVoice = nullptr;
	IXAudio2SourceVoice* m_sourceVoice = nullptr;
	uint32_t m_bitsPerSample = 0;
	uint32_t m_formatChannels = 0;
	Event m_eventNotify;
	uint32_t m_bufferBytes = 0;
	uint8_t* m_buffers[3] = {};
	uint32_t m_nextBuffer = 0;
	uint32_t m_hwChannels = 0;
	bool m_comInitialized = false;
};

}
