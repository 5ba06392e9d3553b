#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include "Platform/XAudio2/SpeakerMap.h"
#include "Platform/XAudio2/VoiceBase.h"
#include "Platform/XAudio2/XAudio2.h"

namespace korvane::xaudio2
{

class Engine;

/*! A streaming source voice of 8- or 16-bit PCM on one SDL audio device opened in the same
 * format (SDL converts when the device differs). SDL's audio thread pulls bytes through
 * fill(): it drains the queued buffers in order, writing each frame's channels to SDL's speaker
 * slots, pads with silence when the queue runs dry, and reports every buffer it finished to the
 * callback once the queue's lock is released, so a callback may call back into the voice.
 */
class SourceVoice final : public VoiceBase<IXAudio2SourceVoice>
{
public:
	// Opens the device; an error code and no voice when the format is refused or SDL fails.
	static HRESULT create(Engine* engine, const WAVEFORMATEX* format, IXAudio2VoiceCallback* callback, SourceVoice** outVoice);

	HRESULT Start(UINT32 flags, UINT32 operationSet) override;
	HRESULT Stop(UINT32 flags, UINT32 operationSet) override;
	HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void* bufferWma) override;
	void GetState(XAUDIO2_VOICE_STATE* state) override;

	// SDL's callback: `bytes` bytes of device frames.
	void fill(uint8_t* stream, int32_t bytes);

private:
	struct Queued
	{
		const BYTE* data;
		UINT32 bytes;
		UINT32 offset;
		void* context;
	};

	Engine* m_engine;
	IXAudio2VoiceCallback* m_callback = nullptr;
	uint32_t m_device = 0;
	UINT32 m_channels = 0;
	UINT32 m_bytesPerSample = 0;
	UINT32 m_blockAlign = 0;
	SpeakerMap m_map;

	// Guards the queued buffers and the count of samples played between callers and SDL's audio thread.
	std::mutex m_lock;
	std::array<Queued, XAUDIO2_MAX_QUEUED_BUFFERS> m_queue{};
	UINT32 m_head = 0;
	UINT32 m_count = 0;
	UINT64 m_samplesPlayed = 0;

	explicit SourceVoice(Engine* engine);
	~SourceVoice() override;

	// Copies whole frames from the head buffer to the stream, remapped and scaled.
	void copyFrames(uint8_t* out, const BYTE* in, UINT32 frames, float volume) const;
};

}
