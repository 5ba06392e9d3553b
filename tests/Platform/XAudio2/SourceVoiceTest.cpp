/*
 * Exercises source voices, and the engine calls that create them, through the XAudio2 interfaces
 * with SDL underneath. Most tests leave the voice stopped, submit buffers and call fill on the
 * test's own thread, so the number of bytes pulled is fixed and output, queue length and callbacks
 * can be compared exactly. One test starts the voice instead and waits for callbacks from the
 * running device. The fixture brings up the engine, then the mastering voice; the tests create
 * source voices on top and destroy them before the fixture tears down in reverse order.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>
#include "Platform/XAudio2/FailureSwitch.h"
#include "Platform/XAudio2/SourceVoice.h"
#include "Platform/XAudio2/XAudio2.h"

using namespace korvane::xaudio2;

namespace
{

// Records callbacks in order as text: "S1" buffer 1 started, "E1" ended.
class RecordingCallback : public IXAudio2VoiceCallback
{
public:
	void OnVoiceProcessingPassStart(UINT32) override {}
	void OnVoiceProcessingPassEnd() override {}
	void OnStreamEnd() override {}
	void OnBufferStart(void* context) override { add("S", context); }
	void OnBufferEnd(void* context) override
	{
		add("E", context);
		// Locked after add has returned, because add takes the same non-recursive mutex. The event
		// is also stored before the count rises, so a waiter released by m_ended already finds it
		// in events().
		std::lock_guard<std::mutex> lock(m_lock);
		++m_ended;
		m_condition.notify_all();
	}
	void OnLoopEnd(void*) override {}
	void OnVoiceError(void*, HRESULT) override {}

	std::vector<std::string> events()
	{
		// The copy is made under the lock, so a test can compare it while another thread goes on
		// adding events.
		std::lock_guard<std::mutex> lock(m_lock);
		return m_events;
	}

	bool waitEnded(int count)
	{
		// count is the total since construction, not since this call. The predicate is tested
		// before sleeping, so ends that came earlier are not missed; a timeout gives false.
		std::unique_lock<std::mutex> lock(m_lock);
		// The ceiling only stops a hang: a loaded machine may take many times the sound's length.
		return m_condition.wait_for(lock, std::chrono::seconds(60), [&] { return m_ended >= count; });
	}

private:
	std::mutex m_lock;
	std::condition_variable m_condition;
	std::vector<std::string> m_events;
	int m_ended = 0;

	void add(const char* what, void* context)
	{
		std::lock_guard<std::mutex> lock(m_lock);
		// The context is a small number packed into the pointer by buffer(), not an address: the
		// end of a buffer made with 2 becomes "E2".
		m_events.push_back(what + std::to_string(reinterpret_cast<uintptr_t>(context)));
	}
};

// Builds a PCM format whose derived fields agree with each other. Four channels of 16 bits give 4
// * 16 / 8 = 8 bytes a frame and, at 44100 Hz, 352800 bytes a second.
WAVEFORMATEXTENSIBLE format(WORD channels, WORD bits, DWORD mask, DWORD rate = 44100)
{
	WAVEFORMATEXTENSIBLE f = {};
	f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
	f.Format.nChannels = channels;
	f.Format.nSamplesPerSec = rate;
	f.Format.nBlockAlign = WORD(channels * bits / 8);
	f.Format.nAvgBytesPerSec = f.Format.nBlockAlign * rate;
	f.Format.wBitsPerSample = bits;
	// Bytes that follow the WAVEFORMATEX part: 2 for the samples union, 4 for the mask and 16 for
	// the GUID.
	f.Format.cbSize = 22;
	f.Samples.wValidBitsPerSample = bits;
	f.dwChannelMask = mask;
	f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
	return f;
}

// Stores the address of the samples, not a copy, so the caller's array must stay alive while the
// buffer is in use.
XAUDIO2_BUFFER buffer(const void* data, UINT32 bytes, uintptr_t context)
{
	XAUDIO2_BUFFER b = {};
	b.AudioBytes = bytes;
	b.pAudioData = static_cast<const BYTE*>(data);
	b.pContext = reinterpret_cast<void*>(context);
	return b;
}

class SourceVoiceTest : public ::testing::Test
{
protected:
	IXAudio2* m_engine = nullptr;
	IXAudio2MasteringVoice* m_master = nullptr;

	void SetUp() override
	{
		void* engine = nullptr;
		// A failed ASSERT here skips the test body but still runs TearDown, which is why that
		// checks both pointers for null.
		ASSERT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &engine), S_OK);
		m_engine = static_cast<IXAudio2*>(engine);
		ASSERT_EQ(m_engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR), S_OK);
		ASSERT_EQ(m_engine->CreateMasteringVoice(&m_master, XAUDIO2_DEFAULT_CHANNELS, XAUDIO2_DEFAULT_SAMPLERATE, 0, 0, nullptr), S_OK);
	}

	void TearDown() override
	{
		if (m_master)
			m_master->DestroyVoice();
		if (m_engine)
			m_engine->Release();
	}

	// Returns the concrete class because the tests call fill, which the XAudio2 interface lacks.
	// ASSERT cannot be used in a function that returns a value, so a failure yields null and
	// callers must check it.
	SourceVoice* createVoice(const WAVEFORMATEXTENSIBLE& f, IXAudio2VoiceCallback* callback)
	{
		IXAudio2SourceVoice* voice = nullptr;
		EXPECT_EQ(m_engine->CreateSourceVoice(&voice, &f.Format, 0, 2.0f, callback, nullptr, nullptr), S_OK);
		return static_cast<SourceVoice*>(voice);
	}
};

TEST_F(SourceVoiceTest, DrainsBuffersInOrderAndReportsTheirEnds)
{
	RecordingCallback callback;
	// Not started: SDL never calls the voice, so the test drives fill itself.
	SourceVoice* voice = createVoice(format(2, 16, 0x3), &callback);
	ASSERT_TRUE(voice);
	const int16_t first[8] = { 1, -1, 2, -2, 3, -3, 4, -4 };
	const int16_t second[4] = { 5, -5, 6, -6 };
	XAUDIO2_BUFFER b1 = buffer(first, sizeof(first), 1);
	XAUDIO2_BUFFER b2 = buffer(second, sizeof(second), 2);
	ASSERT_EQ(voice->SubmitSourceBuffer(&b1, nullptr), S_OK);
	ASSERT_EQ(voice->SubmitSourceBuffer(&b2, nullptr), S_OK);
	XAUDIO2_VOICE_STATE state = {};
	voice->GetState(&state);
	EXPECT_EQ(state.BuffersQueued, 2u);

	int16_t out[10];
	// Asks for 20 bytes, which is 5 stereo frames: the 4 of buffer 1 and the first of buffer 2's 2
	// frames.
	voice->fill(reinterpret_cast<uint8_t*>(out), sizeof(out));
	const int16_t expected[10] = { 1, -1, 2, -2, 3, -3, 4, -4, 5, -5 };
	EXPECT_EQ(std::memcmp(out, expected, sizeof(out)), 0);
	voice->GetState(&state);
	EXPECT_EQ(state.BuffersQueued, 1u);
	EXPECT_EQ(state.SamplesPlayed, 5u);
	// E1 is expected after S2, so a callback cannot take the buffer that ended to be the last one
	// that started.
	EXPECT_EQ(callback.events(), (std::vector<std::string>{ "S1", "S2", "E1" }));

	// The rest of buffer 2, then silence.
	voice->fill(reinterpret_cast<uint8_t*>(out), sizeof(out));
	const int16_t rest[10] = { 6, -6, 0, 0, 0, 0, 0, 0, 0, 0 };
	EXPECT_EQ(std::memcmp(out, rest, sizeof(out)), 0);
	voice->GetState(&state);
	EXPECT_EQ(state.BuffersQueued, 0u);
	EXPECT_EQ(callback.events().back(), "E2");
	voice->DestroyVoice();
}

TEST_F(SourceVoiceTest, ChannelsAreWrittenToSdlSlotsAndScaled)
{
	SourceVoice* voice = createVoice(format(4, 16, SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_LOW_FREQUENCY | SPEAKER_BACK_LEFT), nullptr);
	ASSERT_TRUE(voice);
	voice->SetVolume(0.5f, XAUDIO2_COMMIT_NOW);
	// Samples lie in the order of the mask's bits: front left, front right, low frequency, back
	// left. Halved they are 50, 100, 150 and 200, before the last two swap.
	const int16_t frame[4] = { 100, 200, 300, 400 };
	XAUDIO2_BUFFER b = buffer(frame, sizeof(frame), 0);
	ASSERT_EQ(voice->SubmitSourceBuffer(&b, nullptr), S_OK);
	int16_t out[4];
	voice->fill(reinterpret_cast<uint8_t*>(out), sizeof(out));
	// LFE and back left trade places on SDL's quad layout.
	const int16_t expected[4] = { 50, 100, 200, 150 };
	EXPECT_EQ(std::memcmp(out, expected, sizeof(out)), 0);
	voice->DestroyVoice();
}

TEST_F(SourceVoiceTest, EightBitSilenceIsMidScale)
{
	SourceVoice* voice = createVoice(format(2, 8, 0x3), nullptr);
	ASSERT_TRUE(voice);
	const uint8_t frame[2] = { 255, 1 };
	XAUDIO2_BUFFER b = buffer(frame, sizeof(frame), 0);
	ASSERT_EQ(voice->SubmitSourceBuffer(&b, nullptr), S_OK);
	uint8_t out[6];
	// Room for three frames with one queued. Unsigned 8-bit samples swing around 128, so padding
	// with zeros would be a full negative level, not silence.
	voice->fill(out, sizeof(out));
	const uint8_t expected[6] = { 255, 1, 128, 128, 128, 128 };
	EXPECT_EQ(std::memcmp(out, expected, sizeof(out)), 0);
	voice->DestroyVoice();
}

TEST_F(SourceVoiceTest, RefusedFormatsAndBuffers)
{
	WAVEFORMATEXTENSIBLE bad[] = { format(2, 24, 0x3), format(9, 16, 0), format(2, 16, 0x3, 500), format(0, 16, 0) };
	// Zero channels make format() compute an alignment of 0; with 2 here the case does not depend
	// on a zero frame size.
	bad[3].Format.nBlockAlign = 2;
	WAVEFORMATEXTENSIBLE wrongAlign = format(2, 16, 0x3);
	// Two 16-bit channels need 4 bytes a frame, so 3 contradicts the other fields.
	wrongAlign.Format.nBlockAlign = 3;
	WAVEFORMATEXTENSIBLE floats = format(2, 16, 0x3);
	floats.SubFormat.Data1 = 3;
	for (const WAVEFORMATEXTENSIBLE& f : { bad[0], bad[1], bad[2], bad[3], wrongAlign, floats })
	{
		IXAudio2SourceVoice* voice = nullptr;
		EXPECT_EQ(m_engine->CreateSourceVoice(&voice, &f.Format, 0, 2.0f, nullptr, nullptr, nullptr), E_INVALIDARG);
		EXPECT_EQ(voice, nullptr);
	}

	SourceVoice* voice = createVoice(format(2, 16, 0x3), nullptr);
	ASSERT_TRUE(voice);
	int16_t data[2] = {};
	// 3 bytes of a 4-byte frame. The refused buffer must not take a place in the queue, or the
	// loop below would fail on its last pass.
	XAUDIO2_BUFFER partialFrame = buffer(data, 3, 0);
	EXPECT_EQ(voice->SubmitSourceBuffer(&partialFrame, nullptr), XAUDIO2_E_INVALID_CALL);
	XAUDIO2_BUFFER whole = buffer(data, 4, 0);
	for (UINT32 i = 0; i < XAUDIO2_MAX_QUEUED_BUFFERS; ++i)
		ASSERT_EQ(voice->SubmitSourceBuffer(&whole, nullptr), S_OK);
	EXPECT_EQ(voice->SubmitSourceBuffer(&whole, nullptr), XAUDIO2_E_INVALID_CALL);
	voice->DestroyVoice();
}

TEST_F(SourceVoiceTest, RunningDeviceDrainsTheQueue)
{
	RecordingCallback callback;
	SourceVoice* voice = createVoice(format(2, 16, 0x3), &callback);
	ASSERT_TRUE(voice);
	std::vector<int16_t> data(2 * 1024, 7);
	XAUDIO2_BUFFER b = buffer(data.data(), UINT32(data.size() * 2), 9);
	// The same buffer is queued three times, so its samples must outlive all three plays: 3 * 1024
	// = 3072 frames.
	for (int i = 0; i < 3; ++i)
		ASSERT_EQ(voice->SubmitSourceBuffer(&b, nullptr), S_OK);
	ASSERT_EQ(voice->Start(0, XAUDIO2_COMMIT_NOW), S_OK);
	EXPECT_TRUE(callback.waitEnded(3));
	voice->Stop(0, XAUDIO2_COMMIT_NOW);
	XAUDIO2_VOICE_STATE state = {};
	voice->GetState(&state);
	EXPECT_EQ(state.BuffersQueued, 0u);
	// A lower bound, as the test does not control how often the device pulls before Stop takes
	// effect.
	EXPECT_GE(state.SamplesPlayed, 3u * 1024u);
	voice->DestroyVoice();
}

TEST(XAudio2EngineTest, CallOrderAndFailureSwitches)
{
	void* object = nullptr;
	const GUID other = { 1, 2, 3, { 4 } };
	EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object), REGDB_E_CLASSNOTREG);
	// The switch applies to one call: the same request fails here and succeeds right after. The
	// later switches follow this pattern, showing that a failed step can be repeated on the same
	// engine.
	failNext(FailurePoint::CreateInstance);
	EXPECT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object), REGDB_E_CLASSNOTREG);
	ASSERT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object), S_OK);
	IXAudio2* engine = static_cast<IXAudio2*>(object);

	IXAudio2MasteringVoice* master = nullptr;
	// Before Initialize nothing can be created.
	EXPECT_EQ(engine->CreateMasteringVoice(&master, 0, 0, 0, 0, nullptr), XAUDIO2_E_INVALID_CALL);
	failNext(FailurePoint::Initialize);
	EXPECT_TRUE(FAILED(engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR)));
	ASSERT_EQ(engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR), S_OK);

	// A source voice needs the mastering voice.
	WAVEFORMATEXTENSIBLE f = format(2, 16, 0x3);
	IXAudio2SourceVoice* source = nullptr;
	EXPECT_EQ(engine->CreateSourceVoice(&source, &f.Format, 0, 2.0f, nullptr, nullptr, nullptr), XAUDIO2_E_INVALID_CALL);

	failNext(FailurePoint::CreateMasteringVoice);
	EXPECT_TRUE(FAILED(engine->CreateMasteringVoice(&master, 0, 0, 0, 0, nullptr)));
	ASSERT_EQ(engine->CreateMasteringVoice(&master, 0, 0, 0, 0, nullptr), S_OK);
	failNext(FailurePoint::CreateSourceVoice);
	EXPECT_TRUE(FAILED(engine->CreateSourceVoice(&source, &f.Format, 0, 2.0f, nullptr, nullptr, nullptr)));
	ASSERT_EQ(engine->CreateSourceVoice(&source, &f.Format, 0, 2.0f, nullptr, nullptr, nullptr), S_OK);

	source->DestroyVoice();
	master->DestroyVoice();
	// Release returns the references left, so 0 shows that neither the failed calls nor the
	// destroyed voices kept one.
	EXPECT_EQ(engine->Release(), 0u);
}

}
