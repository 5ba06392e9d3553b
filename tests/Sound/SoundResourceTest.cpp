/*
 * Stores sounds as raw bytes in a test asset database, creates them through the resource classes
 * and compares what their cursors play with the source samples. Successful sounds go through
 * bindSound and then a cursor, mostly drained by playAll; failing ones go through create, which
 * calls createSound itself and hands back the error lines. Static sounds are checked for exact
 * decoding, block sizes and padding. Stream sounds are checked for two cursors sharing one
 * decoder.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Sound/Decoders/WavStreamDecoder.h"
#include "Sound/Resources/StaticSoundBuffer.h"
#include "Sound/Resources/StaticSoundResource.h"
#include "Sound/Resources/StreamSoundResource.h"
#include "Sound/Sound.h"
#include "Sound/SoundMixer.h"
#include "SoundAssetSupport.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::test;

namespace
{

//! Something stored that is no sound resource.
class NotASound : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	// There are no fields to store, so reporting success is enough for an instance to be written
	// and read back.
	bool serialize(ISerializer&) override { return true; }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.sound.NotASound", 0, NotASound, ISerializable)

namespace
{

// Gives the float expected for a 16-bit sample. The tests compare with exact equality, so the form
// matters: multiplying by the reciprocal can round differently from dividing by 32767. The scale
// is not symmetric: 32767 maps to about 1, and -32768 to slightly below -1.
float s16(int16_t v)
{
	return float(v) * (1.0f / 32767.0f);
}

// Builds a mono 16-bit PCM WAV file at 22050 Hz in memory: the RIFF header, a 16-byte format
// chunk, then the data chunk. Multi-byte numbers are written low byte first, as the format
// requires.
std::vector<uint8_t> wavBytes(const std::vector<int16_t>& samples)
{
	std::vector<uint8_t> b;
	auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
	auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
	b.insert(b.end(), { 'R', 'I', 'F', 'F' });
	// The RIFF size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and
	// 8 for the data chunk header, then two bytes per sample. 10000 samples give 20036.
	u32(36 + uint32_t(samples.size()) * 2);
	b.insert(b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
	// The fields depend on each other: 2 bytes per frame is one channel of 16 bits, and 44100 is
	// the byte rate, 22050 * 2, not the sample rate.
	u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
	b.insert(b.end(), { 'd', 'a', 't', 'a' });
	u32(uint32_t(samples.size()) * 2);
	for (int16_t s : samples)
		u16(uint16_t(s));
	return b;
}

class SoundResourceTest : public ::testing::Test
{
protected:
	SoundAssets m_assets;
	SoundMixer m_mixer;

	// Loads the sound through the resource manager, as opposed to create, which goes around it.
	// Returns null when the bind fails, so callers assert the result before using it.
	Ref<Sound> bindSound(const Guid& guid)
	{
		resource::ResourceRef<Sound> sound(guid);
		if (!m_assets.resourceManager->bind(sound))
			return nullptr;
		return sound.get();
	}

	//! Every sample a cursor gives for requests of `request`.
	std::vector<std::vector<float>> playAll(ISoundBuffer* buffer, ISoundCursor* cursor, uint32_t request, std::vector<uint32_t>* sizes = nullptr)
	{
		std::vector<std::vector<float>> out;
		// The bound keeps a buffer that never reports its end from hanging the test; normally the
		// loop leaves when getBlock returns false.
		for (int n = 0; n < 100000; ++n)
		{
			// sampleCount goes in as the request and comes back as the number delivered, so each
			// call starts from a fresh block. Asking for 1024 of a 1001-sample sound brings back
			// 1004.
			SampleBlock block;
			block.sampleCount = request;
			if (!buffer->getBlock(&m_mixer, cursor, block))
				break;
			// The channel count is known only once a block has arrived, so a sound that delivers
			// nothing yields an empty result.
			out.resize(block.channelCount);
			for (uint32_t c = 0; c < block.channelCount; ++c)
				out[c].insert(out[c].end(), block.samples[c], block.samples[c] + block.sampleCount);
			if (sizes)
				sizes->push_back(block.sampleCount);
		}
		return out;
	}

	//! Calls createSound directly so that only its own error lines are seen.
	template <typename Resource>
	Ref<Sound> create(Resource* resource, const std::vector<uint8_t>* data, std::vector<std::wstring>& outErrors)
	{
		// The data alone matters; a resource without a decoder type could not even be stored.
		const Guid guid = m_assets.add(L"/failing", new NotASound(), data);
		// Callers pass a bare new, so this reference keeps the resource alive during the call and
		// releases it on return.
		Ref<Resource> keep = resource;
		Ref<db::Instance> instance = m_assets.database->getInstance(guid);
		EXPECT_TRUE(instance);
		korvane::test::LogCapture errors;
		Ref<Sound> sound = resource->createSound(m_assets.resourceManager, instance);
		// Copied before the clean-up below, so that nothing logged while removing the instance is
		// counted as an error of createSound.
		outErrors = errors.lines();
		// Every call stores its data under the same path, so the instance is removed again to
		// leave that path free for the next one.
		instance->checkout();
		instance->remove();
		instance->commit();
		return sound;
	}
};

// Makes a repeatable walk of 16-bit samples whose pattern of steps depends on the seed. The count
// must be at least 3, because two samples around the middle are overwritten at the end.
std::vector<int16_t> testSignal(uint32_t count, int32_t seed)
{
	// Steps of every size the delta code has: small, 8-bit, 16-bit, and wrapping past the ends.
	std::vector<int16_t> samples;
	int32_t v = seed;
	for (uint32_t i = 0; i < count; ++i)
	{
		// 7 and 11 share no factor, so eleven samples in a row normally go through all eleven
		// kinds. A negative seed becomes a large unsigned number, and the remainder still lies
		// between 0 and 10.
		const uint32_t kind = (i * 7 + uint32_t(seed)) % 11;
		// Kinds 0 to 5 step by -3 to 2, kinds 6 to 8 by -26, 3 and 32, and kinds 9 and 10 by 21009
		// and 30010.
		const int32_t step = kind < 6 ? int32_t(kind) - 3 : kind < 9 ? int32_t(kind * 29) - 200 : int32_t(kind * 9001) - 60000;
		// Keeps the low 16 bits so the walk wraps instead of leaving the range: 20000 + 30010 =
		// 50010 becomes -15526.
		v = int16_t(uint16_t(v + step));
		samples.push_back(int16_t(v));
	}
	// Puts both ends of the range side by side. The difference of 65535 does not fit in 16 signed
	// bits, so a delta coder has to wrap here.
	samples[count / 2] = -32768;
	samples[count / 2 + 1] = 32767;
	return samples;
}

}

TEST_F(SoundResourceTest, StaticSoundsDecodeExactly)
{
	// Different seeds give each channel its own samples, so channels that were swapped or mixed up
	// would fail the comparison.
	const std::vector<std::vector<int16_t>> channels = { testSignal(5000, 11), testSignal(5000, -300), testSignal(5000, 7) };
	const struct { bool compressed; bool delta; } cases[] = { { true, true }, { false, true }, { true, false }, { false, false } };
	int index = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "compressed " << c.compressed << " delta " << c.delta);
		const std::vector<uint8_t> data = StaticSoundWriter::make(32000, channels, c.compressed, c.delta);
		const Guid guid = m_assets.add(L"/static" + std::to_wstring(index++), new StaticSoundResource(), &data);
		Ref<Sound> sound = bindSound(guid);
		ASSERT_TRUE(sound);
		Ref<StaticSoundBuffer> buffer = checkedCast<StaticSoundBuffer>(sound->getBuffer());
		ASSERT_TRUE(buffer);
		EXPECT_EQ(buffer->getSampleRate(), 32000u);
		Ref<ISoundCursor> cursor = buffer->createCursor();
		const auto played = playAll(buffer, cursor, 1024);
		ASSERT_EQ(played.size(), 3u);
		for (uint32_t ch = 0; ch < 3; ++ch)
		{
			// At least, not exactly, 5000: the last block may be padded with silence, and only the
			// real samples are compared.
			ASSERT_GE(played[ch].size(), 5000u);
			for (std::size_t i = 0; i < 5000; ++i)
				ASSERT_EQ(played[ch][i], s16(channels[ch][i])) << "channel " << ch << " sample " << i;
		}
	}
}

TEST_F(SoundResourceTest, DeltaCodesByHand)
{
	// 1000 0000 0000 0000: first sample 32768 - 32767 = 1; 0111 adds 0; 1111, 1111 1111 and
	// 0111 1111 1111 1111 add 32767 - 32767 = 0.
	StaticSoundWriter w;
	// The header holds version 5, rate 8000, 3 samples and 1 channel, followed by a flag byte;
	// here the codes after it are delta codes without compression.
	w.u32(5); w.u32(8000); w.u32(3); w.u32(1); w.u8(2);
	// The first sample takes 16 bits, the second 4, and the third 4 + 8 + 16 = 28 because it
	// passes through both escapes. Together they fill these 48 bits exactly.
	w.bytes.insert(w.bytes.end(), { 0x80, 0x00, 0x7F, 0xFF, 0x7F, 0xFF });
	const Guid guid = m_assets.add(L"/byHand", new StaticSoundResource(), &w.bytes);
	Ref<Sound> sound = bindSound(guid);
	ASSERT_TRUE(sound);
	Ref<ISoundCursor> cursor = sound->getBuffer()->createCursor();
	const auto played = playAll(sound->getBuffer(), cursor, 1024);
	ASSERT_EQ(played.size(), 1u);
	// Three samples are rounded up to a block of four, so the last value is padding.
	EXPECT_EQ(played[0], (std::vector<float>{ s16(1), s16(1), s16(1), 0.0f }));
}

TEST_F(SoundResourceTest, StaticBlocksAndPadding)
{
	// 4096 + 1001 samples: the second request of 4096 gets 1001 padded with silence to 1004,
	// even though the cursor's buffer held the first block's samples there; then the end.
	std::vector<int16_t> samples(5097, 1234);
	const std::vector<uint8_t> data = StaticSoundWriter::make(44100, { samples }, false, false);
	Ref<Sound> sound = bindSound(m_assets.add(L"/padded", new StaticSoundResource(), &data));
	ASSERT_TRUE(sound);
	ISoundBuffer* buffer = sound->getBuffer();
	Ref<ISoundCursor> cursor = buffer->createCursor();
	std::vector<uint32_t> sizes;
	const auto played = playAll(buffer, cursor, 4096, &sizes);
	EXPECT_EQ(sizes, (std::vector<uint32_t>{ 4096, 1004 }));
	ASSERT_EQ(played[0].size(), 5100u);
	EXPECT_EQ(played[0][5096], s16(1234));
	EXPECT_EQ(played[0][5097], 0.0f);
	EXPECT_EQ(played[0][5099], 0.0f);

	// 1001 samples asked for 1024: 1004, then false; a reset plays it again.
	const std::vector<uint8_t> short1001 = StaticSoundWriter::make(44100, { std::vector<int16_t>(1001, -5) }, false, false);
	// The raw pointer buffer still refers to the first sound's buffer, so from here on the buffer
	// is fetched from sound again.
	sound = bindSound(m_assets.add(L"/short", new StaticSoundResource(), &short1001));
	ASSERT_TRUE(sound);
	cursor = sound->getBuffer()->createCursor();
	sizes.clear();
	playAll(sound->getBuffer(), cursor, 1024, &sizes);
	EXPECT_EQ(sizes, std::vector<uint32_t>{ 1004 });
	cursor->reset();
	sizes.clear();
	playAll(sound->getBuffer(), cursor, 1024, &sizes);
	EXPECT_EQ(sizes, std::vector<uint32_t>{ 1004 });
}

TEST_F(SoundResourceTest, StaticFailures)
{
	const std::vector<int16_t> samples = testSignal(400, 3);
	std::vector<uint8_t> version4 = StaticSoundWriter::make(8000, { samples }, false, false, 4);
	std::vector<uint8_t> rawShort = StaticSoundWriter::make(8000, { samples, samples }, false, false);
	// One byte less leaves the first channel whole and cuts the last sample of the second in half.
	rawShort.resize(rawShort.size() - 1);
	std::vector<uint8_t> deltaShort = StaticSoundWriter::make(8000, { samples, samples }, false, true);
	deltaShort.resize(deltaShort.size() - 3);
	std::vector<uint8_t> zlibShort = StaticSoundWriter::make(8000, { samples }, true, false);
	zlibShort.resize(zlibShort.size() - 20);
	std::vector<uint8_t> huge = StaticSoundWriter::make(8000, { samples }, false, false);
	// Bytes 8 to 11 hold the sample count, low byte first. This makes it 0x7FFFFFFF, over two
	// billion samples, while only 400 are stored.
	huge[8] = 0xFF; huge[9] = 0xFF; huge[10] = 0xFF; huge[11] = 0x7F;
	std::vector<uint8_t> hugeCompressed = StaticSoundWriter::make(8000, { samples }, true, true);
	hugeCompressed[8] = 0xFF; hugeCompressed[9] = 0xFF; hugeCompressed[10] = 0xFF; hugeCompressed[11] = 0xFF;
	std::vector<uint8_t> noChannels = StaticSoundWriter::make(8000, { samples }, false, false);
	// Byte 12 is the low byte of the channel count, so this turns 1 into 0.
	noChannels[12] = 0;
	std::vector<uint8_t> nineChannels = StaticSoundWriter::make(8000, std::vector<std::vector<int16_t>>(9, samples), false, false);
	std::vector<uint8_t> noRate = StaticSoundWriter::make(0, { samples }, false, false);
	// A stream that exists but has no bytes fails at the version; passing no stream at all, as at
	// the end of this test, is a separate case.
	const std::vector<uint8_t> empty;

	const std::wstring version = L"Failed to create sound; incorrect version";
	// Counts that the stored bytes cannot hold are refused before anything is allocated.
	const std::wstring read = L"Failed to create sound; unable to read samples";
	const std::wstring buffer = L"Failed to create sound; unable to create static sound buffer";
	const struct { const char* name; const std::vector<uint8_t>* data; std::wstring error; } cases[] = {
		{ "version 4", &version4, version }, { "empty stream", &empty, version },
		{ "raw channel ends early", &rawShort, read }, { "delta channel ends early", &deltaShort, read },
		{ "zlib data cut short", &zlibShort, read }, { "more samples than bytes", &huge, read },
		{ "more samples than compressed bytes could hold", &hugeCompressed, read },
		{ "no channels", &noChannels, buffer }, { "nine channels", &nineChannels, buffer }, { "rate 0", &noRate, buffer },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<std::wstring> errors;
		EXPECT_FALSE(create(new StaticSoundResource(), c.data, errors));
		// Comparing the whole list also checks that a failure logs exactly one line.
		EXPECT_EQ(errors, std::vector<std::wstring>{ c.error });
	}

	// No data stream at all: null without a message.
	std::vector<std::wstring> errors;
	EXPECT_FALSE(create(new StaticSoundResource(), nullptr, errors));
	EXPECT_TRUE(errors.empty());
}

TEST_F(SoundResourceTest, StreamSoundCursorsPlayIndependently)
{
	std::vector<int16_t> samples(10000);
	// The samples rise by 3 from -15000 to 14997 without repeating, so a block that was skipped,
	// repeated or out of order would show. The subtraction wraps in unsigned arithmetic for small
	// i, and the cast to 16 bits brings back the negative value.
	for (std::size_t i = 0; i < samples.size(); ++i)
		samples[i] = int16_t(i * 3 - 15000);
	const std::vector<uint8_t> data = wavBytes(samples);
	Ref<Sound> sound = bindSound(m_assets.add(L"/stream", new StreamSoundResource(&WavStreamDecoder::getClassTypeInfo()), &data));
	ASSERT_TRUE(sound);
	ISoundBuffer* buffer = sound->getBuffer();

	// Two cursors in step: the one behind rewinds the decoder on each request and decodes up to
	// its position; the one ahead never rewinds. Both hear the whole sound in order.
	Ref<ISoundCursor> ahead = buffer->createCursor(), behind = buffer->createCursor();
	// Rewinds are logged at debug level. The capture starts after the sound is bound, so that
	// lines from loading are not counted.
	korvane::test::LogCapture debug(log::debug);
	std::vector<float> heardAhead, heardBehind;
	uint32_t behindRequests = 0;
	for (int n = 0; n < 40; ++n)
	{
		SampleBlock a, b;
		a.sampleCount = b.sampleCount = 1024;
		const bool gotA = buffer->getBlock(&m_mixer, ahead, a);
		if (gotA)
			heardAhead.insert(heardAhead.end(), a.samples[0], a.samples[0] + a.sampleCount);
		// Taken after the request of ahead, so the check below counts only what the request of
		// behind logs: one rewind.
		const std::size_t linesBefore = debug.lines().size();
		const bool gotB = buffer->getBlock(&m_mixer, behind, b);
		if (gotB)
		{
			++behindRequests;
			heardBehind.insert(heardBehind.end(), b.samples[0], b.samples[0] + b.sampleCount);
			EXPECT_EQ(debug.lines().size(), linesBefore + 1);
		}
		if (!gotA && !gotB)
			break;
	}
	// Nine requests of 1024 cover 9216 samples, and the tenth brings the remaining 784.
	EXPECT_EQ(behindRequests, 10u);
	for (const std::wstring& line : debug.lines())
		EXPECT_NE(line.find(L"Rewind stream sound decoder"), std::wstring::npos);
	// The total equals the successful requests of behind, so neither ahead nor the final refused
	// requests caused a rewind. After each turn of behind the decoder stands where ahead left it.
	EXPECT_EQ(debug.lines().size(), behindRequests);
	ASSERT_GE(heardAhead.size(), samples.size());
	ASSERT_EQ(heardBehind, heardAhead);
	for (std::size_t i = 0; i < samples.size(); ++i)
		ASSERT_EQ(heardAhead[i], s16(samples[i]));
}

TEST_F(SoundResourceTest, StreamFailures)
{
	const std::vector<uint8_t> garbage(100, 0x33);
	std::vector<std::wstring> errors;
	EXPECT_FALSE(create(new StreamSoundResource(), &garbage, errors));
	// Without a decoder type the data is beside the point, and this is the only line logged.
	EXPECT_EQ(errors, std::vector<std::wstring>{ L"Unable to create sound, no decoder type" });

	EXPECT_FALSE(create(new StreamSoundResource(&WavStreamDecoder::getClassTypeInfo()), &garbage, errors));
	ASSERT_FALSE(errors.empty());
	// Only the last line is compared, as other lines may come before it when a real decoder is
	// given bytes that are not a WAV file.
	EXPECT_EQ(errors.back(), L"Unable to create sound, unable to create stream decoder");

	// A type that is no decoder.
	EXPECT_FALSE(create(new StreamSoundResource(&Sound::getClassTypeInfo()), &garbage, errors));
	EXPECT_EQ(errors, std::vector<std::wstring>{ L"Unable to create sound, unable to create stream decoder" });

	EXPECT_FALSE(create(new StreamSoundResource(&WavStreamDecoder::getClassTypeInfo()), nullptr, errors));
	// The list held a line from the previous call; create replaces it each time, so empty means
	// that this call logged nothing.
	EXPECT_TRUE(errors.empty());
}

TEST_F(SoundResourceTest, FactoryAndStoredDescription)
{
	SoundFactory factory(m_assets.database, nullptr);
	EXPECT_EQ(factory.getResourceTypes(), resource::IResourceFactory::TypeSet{ &Sound::getClassTypeInfo() });
	EXPECT_TRUE(factory.isCacheable());
	// No instance with this id was added to the database, so there is nothing to create from. The
	// next check covers an id that exists but holds an object of another kind.
	EXPECT_FALSE(factory.create(m_assets.resourceManager, Sound::getClassTypeInfo(), Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}")));
	const Guid other = m_assets.add(L"/other", new NotASound(), nullptr);
	EXPECT_FALSE(factory.create(m_assets.resourceManager, Sound::getClassTypeInfo(), other));

	// The decoder type is stored by name and comes back as the same record.
	const Guid stream = m_assets.add(L"/described", new StreamSoundResource(&WavStreamDecoder::getClassTypeInfo()), nullptr);
	Ref<StreamSoundResource> read = m_assets.database->getObjectReadOnly<StreamSoundResource>(stream);
	ASSERT_TRUE(read);
	// Compares addresses: the name read back must lead to the one registered type record, not to
	// an equal copy.
	EXPECT_EQ(read->getDecoderType(), &WavStreamDecoder::getClassTypeInfo());
}
