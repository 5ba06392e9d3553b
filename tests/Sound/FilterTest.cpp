#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Sound/LowPassFilter.h"
#include "Sound/SoundMixer.h"
#include "Sound/SurroundEnvironment.h"
#include "Sound/SurroundFilter.h"

using namespace korvane;
using namespace korvane::sound;

namespace
{

const double Pi = 3.14159265358979323846;

struct Channels
{
	std::vector<std::vector<float>> data;

	Channels(uint32_t channels, uint32_t count, float value) : data(channels, std::vector<float>(count + 4, value)) {}

	SampleBlock block(uint32_t count, uint32_t rate = 44100)
	{
		SampleBlock b;
		for (std::size_t c = 0; c < data.size(); ++c)
			b.samples[c] = data[c].data();
		b.sampleCount = count;
		b.sampleRate = rate;
		b.channelCount = uint32_t(data.size());
		return b;
	}
};

// Gains of a constant 1 placed at `position` relative to an identity listener.
std::vector<float> surroundGains(SurroundEnvironment* environment, const Vector4& position, uint32_t& outChannels)
{
	SoundMixer mixer;
	Ref<SurroundFilter> filter = new SurroundFilter(environment);
	filter->setSpeakerPosition(position);
	Ref<IFilterState> state = filter->createInstance();
	Channels input(1, 8, 1.0f);
	SampleBlock block = input.block(8);
	filter->apply(&mixer, state, block);
	outChannels = block.channelCount;
	std::vector<float> gains;
	for (uint32_t c = 0; c < block.channelCount; ++c)
		gains.push_back(block.samples[c][5]);
	return gains;
}

}

TEST(LowPassFilterTest, StepRisesAsOneMinusBToTheN)
{
	const float cutOff = 1000.0f;
	const double a = (1.0 / 44100.0) / (1.0 / 44100.0 + 1.0 / 1000.0);
	const double b = 1.0 - a;
	SoundMixer mixer;
	Ref<LowPassFilter> filter = new LowPassFilter(cutOff);
	Ref<IFilterState> state = filter->createInstance();

	// Two blocks in a row behave as one long block.
	std::vector<float> out;
	for (int pass = 0; pass < 2; ++pass)
	{
		Channels input(2, 32, 1.0f);
		SampleBlock block = input.block(32);
		filter->apply(&mixer, state, block);
		EXPECT_EQ(block.channelCount, 2u);
		out.insert(out.end(), input.data[1].begin(), input.data[1].begin() + 32);
	}
	for (uint32_t n = 0; n < out.size(); ++n)
		EXPECT_NEAR(out[n], 1.0 - std::pow(b, n + 1), 1e-5) << n;
}

TEST(LowPassFilterTest, ConstantInputConverges)
{
	SoundMixer mixer;
	Ref<LowPassFilter> filter = new LowPassFilter(5000.0f);
	Ref<IFilterState> state = filter->createInstance();
	float last = 0.0f;
	for (int pass = 0; pass < 20; ++pass)
	{
		Channels input(1, 256, -0.75f);
		SampleBlock block = input.block(256);
		filter->apply(&mixer, state, block);
		last = input.data[0][255];
	}
	EXPECT_NEAR(last, -0.75f, 1e-6);
}

TEST(LowPassFilterTest, CutOffCanChangeBetweenBlocks)
{
	SoundMixer mixer;
	Ref<LowPassFilter> filter = new LowPassFilter(100.0f);
	Ref<IFilterState> state = filter->createInstance();
	Channels first(1, 4, 1.0f);
	SampleBlock block = first.block(4);
	filter->apply(&mixer, state, block);
	const double s = first.data[0][3];

	filter->setCutOff(20000.0f);
	EXPECT_EQ(filter->getCutOff(), 20000.0f);
	Channels second(1, 4, 1.0f);
	block = second.block(4);
	filter->apply(&mixer, state, block);
	const double a = (1.0 / 44100.0) / (1.0 / 44100.0 + 1.0 / 20000.0);
	EXPECT_NEAR(second.data[0][0], a + s * (1.0 - a), 1e-6);
}

TEST(LowPassFilterTest, SerializesCutOff)
{
	Ref<LowPassFilter> filter = new LowPassFilter(1234.5f);
	std::vector<uint8_t> bytes;
	Ref<IStream> out = new DynamicMemoryStream(&bytes, false, true);
	ASSERT_TRUE(BinarySerializer(out).writeObject(filter));
	Ref<IStream> in = new DynamicMemoryStream(&bytes, true, false);
	Ref<LowPassFilter> read = checkedCast<LowPassFilter>(BinarySerializer(in).readObject());
	ASSERT_TRUE(read);
	EXPECT_EQ(read->getCutOff(), 1234.5f);
}

TEST(SurroundFilterTest, StereoPanningTable)
{
	// innerRadius 1, maxDistance 20. Worked out by hand from the panning rule.
	Ref<SurroundEnvironment> environment = new SurroundEnvironment(20.0f, 1.0f, false);
	const struct { Vector4 position; float left; float right; } cases[] = {
		// Straight right at 10: far 0.5; right 1 x 0.5, left 0.2 x 0.5.
		{ Vector4(10, 0, 0, 0), 0.1f, 0.5f },
		// Straight left at 10.
		{ Vector4(-10, 0, 0, 0), 0.5f, 0.1f },
		// At the listener: full level on both.
		{ Vector4(0, 0, 0, 0), 1.0f, 1.0f },
		// Ahead at 5: 90 degrees from both speakers, g = 1 - (pi/2) x 0.2546479 = 0.6; far 0.75.
		{ Vector4(0, 0, 5, 0), 0.45f, 0.45f },
		// Halfway inside the inner radius, to the right: near 0.5, far 0.975.
		{ Vector4(0.5f, 0, 0, 0), 0.2f * 0.975f * 0.5f + 0.5f, 0.975f * 0.5f + 0.5f },
		// At and beyond the maximum distance: silence.
		{ Vector4(20, 0, 0, 0), 0.0f, 0.0f },
		{ Vector4(0, 0, -30, 0), 0.0f, 0.0f },
	};
	for (const auto& c : cases)
	{
		uint32_t channels = 0;
		const std::vector<float> gains = surroundGains(environment, c.position, channels);
		ASSERT_EQ(channels, 2u);
		EXPECT_NEAR(gains[0], c.left, 1e-5) << c.position.x << " " << c.position.z;
		EXPECT_NEAR(gains[1], c.right, 1e-5) << c.position.x << " " << c.position.z;
	}
}

TEST(SurroundFilterTest, FullSurroundTable)
{
	Ref<SurroundEnvironment> environment = new SurroundEnvironment(10.0f, 1.0f, true);
	// Ahead at 5: far 0.5; front pair 90 - 45 degrees off, g = 1 - (pi/4) x 0.47746482 = 0.625;
	// centre and LFE silent beyond the inner radius; side pair 135 degrees off, beyond reach.
	uint32_t channels = 0;
	std::vector<float> gains = surroundGains(environment, Vector4(0, 0, 5, 0), channels);
	ASSERT_EQ(channels, 6u);
	const float front = (1.0f - float(Pi / 4.0) * 0.47746482f) * 0.5f;
	EXPECT_NEAR(front, 0.3125f, 1e-5);
	const float expected[6] = { front, front, 0.0f, 0.0f, 0.0f, 0.0f };
	for (uint32_t c = 0; c < 6; ++c)
		EXPECT_NEAR(gains[c], expected[c], 1e-5) << c;

	// Left at 3 (theta = pi): front left and side left are 45 degrees away, g = 0.625, far 0.7;
	// the right pair is 135 degrees away and the centre is silent beyond the inner radius.
	gains = surroundGains(environment, Vector4(-3, 0, 0, 0), channels);
	EXPECT_NEAR(gains[0], 0.625f * 0.7f, 1e-5);
	EXPECT_NEAR(gains[4], 0.625f * 0.7f, 1e-5);
	EXPECT_NEAR(gains[1], 0.0f, 1e-6);
	EXPECT_NEAR(gains[5], 0.0f, 1e-6);
	EXPECT_NEAR(gains[2], 0.0f, 1e-6);
}

TEST(SurroundFilterTest, SourceChannelsAreSummedNotAveraged)
{
	Ref<SurroundEnvironment> environment = new SurroundEnvironment(10.0f, 1.0f, false);
	SoundMixer mixer;
	Ref<SurroundFilter> filter = new SurroundFilter(environment);
	filter->setSpeakerPosition(Vector4(0, 0, 0, 0));
	Ref<IFilterState> state = filter->createInstance();
	Channels input(2, 8, 1.0f);
	SampleBlock block = input.block(8);
	filter->apply(&mixer, state, block);
	EXPECT_EQ(block.samples[0][0], 2.0f);
	EXPECT_EQ(block.samples[1][7], 2.0f);
}

TEST(SurroundFilterTest, ListenerTransformIsApplied)
{
	// Listener at (5, 0, 0) turned a quarter turn about Y: a sound at its position + its own +x
	// direction is to its right.
	Ref<SurroundEnvironment> environment = new SurroundEnvironment(20.0f, 1.0f, false);
	const Quaternion turn = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), float(Pi / 2.0));
	const Transform listener(Vector4(5, 0, 0, 0), turn);
	environment->setListenerTransform(listener);
	const Vector4 right = listener * Vector4(10, 0, 0, 1);
	uint32_t channels = 0;
	const std::vector<float> gains = surroundGains(environment, right, channels);
	EXPECT_NEAR(gains[1], 0.5f, 1e-5);
	EXPECT_NEAR(gains[0], 0.1f, 1e-5);
}

TEST(SurroundFilterTest, LongBlockIsCutToTheStateLength)
{
	Ref<SurroundEnvironment> environment = new SurroundEnvironment(10.0f, 1.0f, true);
	SoundMixer mixer;
	Ref<SurroundFilter> filter = new SurroundFilter(environment);
	Ref<IFilterState> state = filter->createInstance();
	Channels input(1, 5000, 1.0f);
	SampleBlock block = input.block(5000);
	filter->apply(&mixer, state, block);
	EXPECT_EQ(block.sampleCount, SurroundFilter::StateSamples);
}
