/*
 * Declares the interfaces and structs that sound code programs against: CoCreateInstance() yields
 * an IXAudio2, which makes the voices, and a source voice takes XAUDIO2_BUFFER entries and reports
 * on them through IXAudio2VoiceCallback. The engine is reference counted, while voices have no
 * count of their own and end with DestroyVoice(). The wave format structs follow a fixed memory
 * layout, so their field order and packing must not change.
 */
#pragma once

// The XAudio2 2.7 calls the engine's sound driver makes, with the COM entry points it creates
// the engine through, implemented on SDL2 audio (see SourceVoice.h for how). Only what the
// driver uses is declared; values are those the platform gives them.

#include "Platform/Win32/Win32Types.h"

using UINT32 = std::uint32_t;
using UINT64 = std::uint64_t;
using CLSID = GUID;
using REFCLSID = const CLSID&;

// COM.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Wave formats.
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 1)
struct WAVEFORMATEX
{
	WORD wFormatTag;
	WORD nChannels;
	DWORD nSamplesPerSec;
	DWORD nAvgBytesPerSec;
	// Bytes of one frame over all channels: 6 channels of 16 bits give 12.
	WORD nBlockAlign;
	WORD wBitsPerSample;
	// Bytes that follow this struct; at least 22 for the extensible form.
	WORD cbSize;
};

struct WAVEFORMATEXTENSIBLE
{
	WAVEFORMATEX Format;
	union
	{
		// SourceVoice accepts only a value equal to wBitsPerSample, so no padded samples.
		WORD wValidBitsPerSample;
		WORD wSamplesPerBlock;
		WORD wReserved;
	} Samples;
	DWORD dwChannelMask;
	GUID SubFormat;
};
#pragma pack(pop)

extern const GUID KSDATAFORMAT_SUBTYPE_PCM;

// Speaker bits of a channel mask; channels are stored in ascending bit order.
constexpr DWORD SPEAKER_FRONT_LEFT = 0x1;
constexpr DWORD SPEAKER_FRONT_RIGHT = 0x2;
constexpr DWORD SPEAKER_FRONT_CENTER = 0x4;
constexpr DWORD SPEAKER_LOW_FREQUENCY = 0x8;
constexpr DWORD SPEAKER_BACK_LEFT = 0x10;
constexpr DWORD SPEAKER_BACK_RIGHT = 0x20;
constexpr DWORD SPEAKER_FRONT_LEFT_OF_CENTER = 0x40;
constexpr DWORD SPEAKER_FRONT_RIGHT_OF_CENTER = 0x80;
constexpr DWORD SPEAKER_BACK_CENTER = 0x100;
constexpr DWORD SPEAKER_SIDE_LEFT = 0x200;
constexpr DWORD SPEAKER_SIDE_RIGHT = 0x400;

// XAudio2.
extern const CLSID CLSID_XAudio2;
extern const IID IID_IXAudio2;

constexpr UINT32 XAUDIO2_DEFAULT_CHANNELS = 0;
constexpr UINT32 XAUDIO2_DEFAULT_SAMPLERATE = 0;
constexpr UINT32 XAUDIO2_ANY_PROCESSOR = 0xFFFFFFFF;
constexpr UINT32 XAUDIO2_DEFAULT_PROCESSOR = XAUDIO2_ANY_PROCESSOR;
constexpr UINT32 XAUDIO2_COMMIT_NOW = 0;
// Size of a source voice's ring; one more submission is refused with XAUDIO2_E_INVALID_CALL.
constexpr UINT32 XAUDIO2_MAX_QUEUED_BUFFERS = 64;
constexpr float XAUDIO2_DEFAULT_FREQ_RATIO = 2.0f;
constexpr float XAUDIO2_MAX_FREQ_RATIO = 1024.0f;
constexpr UINT32 XAUDIO2_MAX_AUDIO_CHANNELS = 64;
// SourceVoice::create() accepts both bounds themselves.
constexpr UINT32 XAUDIO2_MIN_SAMPLE_RATE = 1000;
constexpr UINT32 XAUDIO2_MAX_SAMPLE_RATE = 200000;

constexpr HRESULT XAUDIO2_E_INVALID_CALL = HRESULT(0x88960001u);
constexpr HRESULT XAUDIO2_E_XMA_DECODER_ERROR = HRESULT(0x88960002u);
constexpr HRESULT XAUDIO2_E_XAPO_CREATION_FAILED = HRESULT(0x88960003u);
constexpr HRESULT XAUDIO2_E_DEVICE_INVALIDATED = HRESULT(0x88960004u);

struct XAUDIO2_BUFFER
{
	UINT32 Flags;
	// Must be a multiple of the format's nBlockAlign and not 0.
	UINT32 AudioBytes;
	const BYTE* pAudioData;
	// SourceVoice plays whole buffers once, so this, PlayLength and LoopCount must be 0.
	UINT32 PlayBegin;
	UINT32 PlayLength;
	UINT32 LoopBegin;
	UINT32 LoopLength;
	UINT32 LoopCount;
	// Handed back unchanged in the buffer callbacks and in GetState().
	void* pContext;
};

struct XAUDIO2_VOICE_STATE
{
	void* pCurrentBufferContext;
	// Includes the buffer being played, which leaves the count only when its last frame has been
	// copied.
	UINT32 BuffersQueued;
	UINT64 SamplesPlayed;
};

// Called on the engine's thread (here SDL's audio thread); must not block.
struct IXAudio2VoiceCallback
{
	virtual void OnVoiceProcessingPassStart(UINT32 bytesRequired) = 0;
	virtual void OnVoiceProcessingPassEnd() = 0;
	virtual void OnStreamEnd() = 0;
	virtual void OnBufferStart(void* bufferContext) = 0;
	virtual void OnBufferEnd(void* bufferContext) = 0;
	virtual void OnLoopEnd(void* bufferContext) = 0;
	virtual void OnVoiceError(void* bufferContext, HRESULT error) = 0;

protected:
	// Protected and not virtual: a callback cannot be deleted through this interface, so it stays
	// with its owner.
	~IXAudio2VoiceCallback() = default;
};

struct IXAudio2Voice
{
	virtual HRESULT SetVolume(float volume, UINT32 operationSet) = 0;
	virtual void GetVolume(float* volume) = 0;
	// Destroys the voice; its pointer is invalid afterwards.
	virtual void DestroyVoice() = 0;

protected:
	// Protected to send callers through DestroyVoice(), and virtual so that the delete in
	// VoiceBase reaches the concrete voice's destructor.
	virtual ~IXAudio2Voice() = default;
};

struct IXAudio2MasteringVoice : IXAudio2Voice
{
};

struct IXAudio2SourceVoice : IXAudio2Voice
{
	virtual HRESULT Start(UINT32 flags, UINT32 operationSet) = 0;
	virtual HRESULT Stop(UINT32 flags, UINT32 operationSet) = 0;
	virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void* bufferWma) = 0;
	virtual void GetState(XAUDIO2_VOICE_STATE* state) = 0;
};

struct IXAudio2 : IUnknown
{
	virtual HRESULT Initialize(UINT32 flags, UINT32 processor) = 0;
	virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
		float maxFrequencyRatio, IXAudio2VoiceCallback* callback, const void* sendList, const void* effectChain) = 0;
	virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
		UINT32 flags, UINT32 deviceIndex, const void* effectChain) = 0;
};
