/*
 * Streams mixed blocks to an XAudio2 source voice from buffers that are refilled in turn. create
 * builds engine, voices and buffers in order; a failure returns at once and leaves what exists to
 * destroy, which the destructor also calls. Calls then alternate: wait holds the caller until a
 * buffer can be refilled, and submit converts a block into it and queues it. The engine's thread
 * only pulses the event, and the queue length is read from the voice itself.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include "Core/Log/Log.h"
#include "Core/Memory/SystemHeap.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Platform/XAudio2/XAudio2.h"
#include "Sound/ISoundMixer.h"
#include "Sound/XAudio2/SoundDriverXAudio2.h"
#include "Sound/XAudio2/SourceFormat.h"

namespace korvane::sound
{
namespace
{

const int32_t c_waitStepMs = 100;

// At most this many buffers stay queued when wait returns: two ahead of the one being converted.
const uint32_t c_buffersAhead = 2;

}

// Runs on the engine's thread and only signals the driver's event.
class SoundDriverXAudio2::VoiceCallback final : public IXAudio2VoiceCallback
{
public:
	explicit VoiceCallback(Event& event) : m_event(event) {}

	void OnVoiceProcessingPassStart(UINT32) override {}
	void OnVoiceProcessingPassEnd() override {}
	void OnStreamEnd() override {}
	void OnBufferStart(void*) override {}
	// XAudio2 calls this on its processing thread, where blocking would interrupt the sound, so
	// all other work is left to the waiting side.
	void OnBufferEnd(void*) override { m_event.pulse(); }
	void OnLoopEnd(void*) override {}
	void OnVoiceError(void*, HRESULT) override {}

private:
	Event& m_event;
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.SoundDriverXAudio2", 0, SoundDriverXAudio2, ISoundDriver)

SoundDriverXAudio2::SoundDriverXAudio2() = default;

SoundDriverXAudio2::~SoundDriverXAudio2()
{
	destroy();
}

bool SoundDriverXAudio2::create(const SoundDriverDesc& desc, Ref<ISoundMixer>& outMixer)
{
	outMixer = nullptr;
	// S_FALSE, meaning COM was already initialized on this thread, counts as success and needs its
	// own CoUninitialize; a refused change of threading mode must not get one, so only success is
	// remembered.
	m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));

	// The buffer-end event is the driver's member and cannot fail to exist here.

	if (m_engine)
	{
		m_engine->Release();
		m_engine = nullptr;
	}
	void* engine = nullptr;
	HRESULT hr = CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &engine);
	m_engine = static_cast<IXAudio2*>(engine);
	if (SUCCEEDED(hr))
		hr = m_engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR);
	if (FAILED(hr))
	{
		log::error << L"Unable to create XAudio2 sound driver; XAudio2Create failed (" << int32_t(hr) << L")" << Endl;
		return false;
	}

	hr = m_engine->CreateMasteringVoice(&m_masteringVoice, XAUDIO2_DEFAULT_CHANNELS, XAUDIO2_DEFAULT_SAMPLERATE, 0, 0, nullptr);
	if (FAILED(hr))
	{
		log::error << L"Unable to create XAudio2 sound driver; CreateMasteringVoice failed (" << uint32_t(desc.hwChannels)
			<< L" channels, " << int32_t(hr) << L")" << Endl;
		return false;
	}
	m_masteringVoice->SetVolume(1.0f, XAUDIO2_COMMIT_NOW);

	WAVEFORMATEXTENSIBLE format;
	if (!buildSourceFormat(desc, format))
	{
		log::error << L"Unable to create XAudio2 sound driver; Incorrect number of channels" << Endl;
		return false;
	}
	m_bitsPerSample = format.Format.wBitsPerSample;
	m_formatChannels = format.Format.nChannels;

	m_voiceCallback = new (std::nothrow) VoiceCallback(m_eventNotify);
	hr = m_voiceCallback ? m_engine->CreateSourceVoice(&m_sourceVoice, &format.Format, 0, 2.0f, m_voiceCallback, nullptr, nullptr)
		: E_OUTOFMEMORY;
	if (FAILED(hr))
	{
		log::error << L"Unable to create XAudio2 sound driver; CreateSourceVoice failed (" << int32_t(hr) << L")" << Endl;
		return false;
	}
	m_sourceVoice->SetVolume(1.0f, XAUDIO2_COMMIT_NOW);
	// The voice starts with an empty queue and stays silent until the first submit.
	m_sourceVoice->Start(0, XAUDIO2_COMMIT_NOW);

	// The product is taken in 64 bits before the division: 16 bits, 1024 samples and 2 channels
	// give 4096 bytes.
	m_bufferBytes = uint32_t(uint64_t(desc.bitsPerSample) * desc.blockSamples * desc.hwChannels / 8);
	for (uint8_t*& buffer : m_buffers)
	{
		buffer = static_cast<uint8_t*>(SystemHeap::allocateAligned(std::max(m_bufferBytes, 16u), 16));
		if (!buffer)
		{
			log::error << L"Unable to create XAudio2 sound driver; Out of memory" << Endl;
			return false;
		}
	}

	m_hwChannels = desc.hwChannels;
	return true;
}

// Each part is checked and cleared, so this may follow a partial create or run twice. The order
// matters: the source voice plays into the mastering voice and uses the callback and the buffers,
// so it goes first and they are freed only afterwards. COM is left last, once the engine is
// released.
void SoundDriverXAudio2::destroy()
{
	if (m_sourceVoice)
	{
		m_sourceVoice->Stop(0, XAUDIO2_COMMIT_NOW);
		m_sourceVoice->DestroyVoice();
		m_sourceVoice = nullptr;
	}
	if (m_masteringVoice)
	{
		m_masteringVoice->DestroyVoice();
		m_masteringVoice = nullptr;
	}
	if (m_engine)
	{
		m_engine->Release();
		m_engine = nullptr;
	}
	delete m_voiceCallback;
	m_voiceCallback = nullptr;
	for (uint8_t*& buffer : m_buffers)
	{
		SystemHeap::deallocateAligned(buffer);
		buffer = nullptr;
	}
	if (m_comInitialized)
	{
		CoUninitialize();
		m_comInitialized = false;
	}
}

void SoundDriverXAudio2::wait()
{
	if (!m_sourceVoice)
		return;
	const Thread* thread = ThreadManager::getInstance().getCurrentThread();
	XAUDIO2_VOICE_STATE state = {};
	m_sourceVoice->GetState(&state);
	// The queue length decides, not the event: an early pulse only leads to another look, and a
	// missed one costs at most one wait step.
	while (state.BuffersQueued > c_buffersAhead)
	{
		if (thread && thread->stopped())
			return;
		m_eventNotify.wait(c_waitStepMs);
		m_sourceVoice->GetState(&state);
	}
}

void SoundDriverXAudio2::submit(const SampleBlock& block)
{
	if (!m_sourceVoice)
		return;

	const uint32_t bytes = uint32_t(uint64_t(block.sampleCount) * m_formatChannels * m_bitsPerSample / 8);
	const uint32_t channels = std::min(m_hwChannels, block.channelCount);

	// XAudio2 plays from this memory without copying it, so the slot must have finished playing.
	// With at most two buffers queued after wait, the third in turn is free.
	uint8_t* buffer = m_buffers[m_nextBuffer];
	m_nextBuffer = (m_nextBuffer + 1) % 3;

	XAUDIO2_BUFFER description = {};
	description.AudioBytes = std::min(bytes, m_bufferBytes);
	description.pAudioData = buffer;

	// A block longer than a device buffer is cut to it.
	const uint32_t frames = m_bitsPerSample && m_formatChannels ? description.AudioBytes / (m_formatChannels * m_bitsPerSample / 8) : 0;
	// Samples are interleaved: with a stride of 2, frame 3 of channel 1 lands in slot 7.
	const uint32_t stride = m_hwChannels;
	if (m_bitsPerSample == 16)
	{
		int16_t* out = reinterpret_cast<int16_t*>(buffer);
		for (uint32_t c = 0; c < stride; ++c)
		{
			const float* in = c < channels ? block.samples[c] : nullptr;
			// Slots the block has no samples for are silence, not what the buffer held last time.
			if (!in)
			{
				for (uint32_t i = 0; i < frames; ++i)
					out[i * stride + c] = 0;
				continue;
			}
			// Clamping first keeps the product within int16_t: 1.5 becomes 32767 and -1.5 becomes
			// -32767.
			for (uint32_t i = 0; i < frames; ++i)
				out[i * stride + c] = int16_t(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f);
		}
	}
	else if (m_bitsPerSample == 8)
	{
		// 8-bit PCM is unsigned with silence at 128, so -1 becomes 1, 0 becomes 128 and 1 becomes
		// 255.
		for (uint32_t c = 0; c < stride; ++c)
		{
			const float* in = c < channels ? block.samples[c] : nullptr;
			if (!in)
			{
				for (uint32_t i = 0; i < frames; ++i)
					buffer[i * stride + c] = 128;
				continue;
			}
			for (uint32_t i = 0; i < frames; ++i)
				buffer[i * stride + c] = uint8_t(int32_t(std::clamp(in[i], -1.0f, 1.0f) * 127.0f) + 128);
		}
	}

	m_sourceVoice->SubmitSourceBuffer(&description, nullptr);
}

}
