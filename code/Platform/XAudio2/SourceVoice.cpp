/*
 * Plays queued PCM buffers through an SDL device that pulls from them. create() refuses formats
 * that copyFrames() cannot handle and opens the device paused; Start() lets SDL's thread call
 * fill() and Stop() pauses it again. Callers add to the tail of a fixed ring in
 * SubmitSourceBuffer() while fill() consumes its head, both under m_lock, which also makes
 * GetState() a consistent snapshot. Only pointers to the sample data are queued, so the submitter
 * must keep that memory alive until the buffer's end is reported.
 */
#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <new>
#include "Platform/XAudio2/Engine.h"
#include "Platform/XAudio2/FailureSwitch.h"
#include "Platform/XAudio2/SourceVoice.h"

namespace korvane::xaudio2
{
namespace
{

// About 12 ms at 44.1 kHz: short enough that a buffer end is reported soon after it played.
const Uint16 c_deviceFrames = 512;

void SDLCALL fillCallback(void* user, Uint8* stream, int bytes)
{
	static_cast<SourceVoice*>(user)->fill(stream, bytes);
}

bool isPcm(const WAVEFORMATEX* format, DWORD& outMask)
{
	outMask = 0;
	if (format->wFormatTag == WAVE_FORMAT_PCM)
		return true;
	// The extensible form adds 22 bytes after cbSize, so a smaller cbSize means the mask and
	// subformat are not there to read.
	if (format->wFormatTag != WAVE_FORMAT_EXTENSIBLE || format->cbSize < 22)
		return false;
	const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
	if (!(extensible->SubFormat == KSDATAFORMAT_SUBTYPE_PCM) || extensible->Samples.wValidBitsPerSample != format->wBitsPerSample)
		return false;
	outMask = extensible->dwChannelMask;
	return true;
}

}

SourceVoice::SourceVoice(Engine* engine)
	: m_engine(engine)
{
	m_engine->AddRef();
}

SourceVoice::~SourceVoice()
{
	// Closed before the members go, since SDL's thread uses the queue and its lock through fill().
	if (m_device)
		SDL_CloseAudioDevice(m_device);
	m_engine->Release();
}

HRESULT SourceVoice::create(Engine* engine, const WAVEFORMATEX* format, IXAudio2VoiceCallback* callback, SourceVoice** outVoice)
{
	*outVoice = nullptr;
	if (!format)
		return E_POINTER;
	DWORD mask = 0;
	const UINT32 bits = format->wBitsPerSample;
	const UINT32 channels = format->nChannels;
	// The block size must match exactly, as queue offsets advance by it: 16-bit stereo needs 2 *
	// 16 / 8 = 4.
	if (!isPcm(format, mask) || (bits != 8 && bits != 16) || channels < 1 || channels > 8 ||
		format->nBlockAlign != channels * bits / 8 ||
		format->nSamplesPerSec < XAUDIO2_MIN_SAMPLE_RATE || format->nSamplesPerSec > XAUDIO2_MAX_SAMPLE_RATE)
		return E_INVALIDARG;

	auto* voice = new (std::nothrow) SourceVoice(engine);
	if (!voice)
		return E_OUTOFMEMORY;
	voice->m_callback = callback;
	voice->m_channels = channels;
	voice->m_bytesPerSample = bits / 8;
	voice->m_blockAlign = format->nBlockAlign;
	voice->m_map = SpeakerMap::fromMask(channels, mask);

	SDL_AudioSpec want = {};
	want.freq = int(format->nSamplesPerSec);
	want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
	want.channels = Uint8(channels);
	want.samples = c_deviceFrames;
	want.callback = &fillCallback;
	want.userdata = voice;
	SDL_AudioSpec have = {};
	// No changes allowed: SDL converts to whatever the device really takes.
	voice->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
	if (voice->m_device == 0)
	{
		delete voice;
		return XAUDIO2_E_DEVICE_INVALIDATED;
	}
	*outVoice = voice;
	return S_OK;
}

HRESULT SourceVoice::Start(UINT32 flags, UINT32 operationSet)
{
	SDL_PauseAudioDevice(m_device, 0);
	return S_OK;
}

HRESULT SourceVoice::Stop(UINT32 flags, UINT32 operationSet)
{
	// Returns once SDL's thread has left the callback; queued buffers stay for the next Start.
	SDL_PauseAudioDevice(m_device, 1);
	return S_OK;
}

HRESULT SourceVoice::SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void* bufferWma)
{
	if (!buffer)
		return E_POINTER;
	// Whole frames only: with 4-byte frames, 2 leftover bytes would give fill() 0 frames to copy
	// and its loop would never end. Play ranges and loops are refused, as a queue entry has no
	// place for them.
	if (buffer->AudioBytes == 0 || !buffer->pAudioData || buffer->AudioBytes % m_blockAlign != 0 ||
		buffer->PlayBegin != 0 || buffer->PlayLength != 0 || buffer->LoopCount != 0)
		return XAUDIO2_E_INVALID_CALL;

	std::lock_guard<std::mutex> lock(m_lock);
	if (m_count == m_queue.size())
		return XAUDIO2_E_INVALID_CALL;
	// The tail wraps round the 64 entries: head 62 with 3 queued writes entry 65 % 64 = 1.
	m_queue[(m_head + m_count) % m_queue.size()] = { buffer->pAudioData, buffer->AudioBytes, 0, buffer->pContext };
	++m_count;
	return S_OK;
}

void SourceVoice::GetState(XAUDIO2_VOICE_STATE* state)
{
	if (!state)
		return;
	std::lock_guard<std::mutex> lock(m_lock);
	state->pCurrentBufferContext = m_count ? m_queue[m_head].context : nullptr;
	state->BuffersQueued = m_count;
	// Counted in frames, one for all channels together, and not reset by Stop().
	state->SamplesPlayed = m_samplesPlayed;
}

void SourceVoice::copyFrames(uint8_t* out, const BYTE* in, UINT32 frames, float volume) const
{
	const UINT32 bytes = frames * m_blockAlign;
	if (m_map.identity && volume == 1.0f)
	{
		std::memcpy(out, in, bytes);
		return;
	}
	for (UINT32 f = 0; f < frames; ++f)
	{
		const BYTE* inFrame = in + f * m_blockAlign;
		uint8_t* outFrame = out + f * m_blockAlign;
		for (UINT32 c = 0; c < m_channels; ++c)
		{
			const UINT32 slot = m_map.slot[c];
			if (m_bytesPerSample == 1)
			{
				// Unsigned 8-bit samples rest at 128, so they are scaled around it: 192 at volume
				// 0.5 becomes 64 * 0.5 + 128 = 160.
				const float value = (float(inFrame[c]) - 128.0f) * volume;
				outFrame[slot] = uint8_t(std::clamp(value, -128.0f, 127.0f) + 128.0f);
			}
			else
			{
				int16_t sample;
				std::memcpy(&sample, inFrame + c * 2, 2);
				const float value = std::clamp(float(sample) * volume, -32768.0f, 32767.0f);
				sample = int16_t(value);
				std::memcpy(outFrame + slot * 2, &sample, 2);
			}
		}
	}
}

void SourceVoice::fill(uint8_t* stream, int32_t bytes)
{
	if (isDeviceStalled())
	{
		std::memset(stream, m_bytesPerSample == 1 ? 0x80 : 0x00, UINT32(bytes));
		return;
	}
	if (m_callback)
		m_callback->OnVoiceProcessingPassStart(UINT32(bytes));

	// The ring's size is enough for both lists: the lock keeps new buffers out during the loop, so
	// at most 64 can start or end in one pass.
	void* started[XAUDIO2_MAX_QUEUED_BUFFERS];
	void* ended[XAUDIO2_MAX_QUEUED_BUFFERS];
	UINT32 startedCount = 0;
	UINT32 endedCount = 0;
	const float volume = this->volume();

	UINT32 written = 0;
	{
		std::lock_guard<std::mutex> lock(m_lock);
		while (written + m_blockAlign <= UINT32(bytes) && m_count > 0)
		{
			Queued& head = m_queue[m_head];
			// Offset 0 means nothing of it has played yet, so a buffer spread over several passes
			// is reported started once.
			if (head.offset == 0 && startedCount < XAUDIO2_MAX_QUEUED_BUFFERS)
				started[startedCount++] = head.context;
			// The smaller of room left and data left: a 2048-byte request at 4 bytes a frame takes
			// 400 frames from a head with 1600 bytes left, then 112 from the next buffer.
			const UINT32 frames = std::min((UINT32(bytes) - written) / m_blockAlign, (head.bytes - head.offset) / m_blockAlign);
			copyFrames(stream + written, head.data + head.offset, frames, volume);
			written += frames * m_blockAlign;
			head.offset += frames * m_blockAlign;
			m_samplesPlayed += frames;
			if (head.offset >= head.bytes)
			{
				ended[endedCount++] = head.context;
				m_head = (m_head + 1) % m_queue.size();
				--m_count;
			}
		}
	}
	// A starved voice plays silence.
	std::memset(stream + written, m_bytesPerSample == 1 ? 0x80 : 0x00, UINT32(bytes) - written);

	if (m_callback)
	{
		for (UINT32 i = 0; i < startedCount; ++i)
			m_callback->OnBufferStart(started[i]);
		for (UINT32 i = 0; i < endedCount; ++i)
			m_callback->OnBufferEnd(ended[i]);
		m_callback->OnVoiceProcessingPassEnd();
	}
}

}
