#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Math/TransformPath.h"
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/BinarySerializer.h"

using namespace korvane;

namespace
{

using Frame = TransformPath::Frame;

Frame makeFrame(float x, float y, float z, float yaw = 0.0f, float pitch = 0.0f, float roll = 0.0f)
{
	Frame frame;
	frame.position = Vector4(x, y, z, 1.0f);
	frame.orientation = Vector4(yaw, pitch, roll, 0.0f);
	return frame;
}

void expectNear(const Vector4& expected, const Vector4& actual, float tolerance = 1e-5f)
{
	EXPECT_NEAR(expected.x, actual.x, tolerance);
	EXPECT_NEAR(expected.y, actual.y, tolerance);
	EXPECT_NEAR(expected.z, actual.z, tolerance);
	EXPECT_NEAR(expected.w, actual.w, tolerance);
}

void expectFrame(const Frame& expected, const Frame& actual, float tolerance = 1e-5f)
{
	expectNear(expected.position, actual.position, tolerance);
	expectNear(expected.orientation, actual.orientation, tolerance);
}

std::vector<float> timesOf(const TransformPath& path)
{
	std::vector<float> times;
	for (const TransformPath::Key& key : path.getKeys())
		times.push_back(key.T);
	return times;
}

// A path with exactly these keys (tension, continuity and bias included), read from their stored form.
TransformPath makePath(const std::vector<TransformPath::Key>& keys)
{
	AlignedArray<TransformPath::Key> source;
	for (const TransformPath::Key& key : keys)
		source.push_back(key);

	std::vector<uint8_t> bytes;
	{
		DynamicMemoryStream stream(&bytes, false, true);
		BinarySerializer writer(&stream);
		EXPECT_TRUE(writer >> AlignedArrayMember<TransformPath::Key>(L"keys", source));
	}
	TransformPath path;
	DynamicMemoryStream stream(&bytes, true, false);
	BinarySerializer reader(&stream);
	EXPECT_TRUE(path.serialize(reader));
	EXPECT_EQ(keys.size(), path.getKeys().size());
	return path;
}

TransformPath::Key makeKey(float time, float x, const Vector4& tcb = Vector4())
{
	TransformPath::Key key;
	key.T = time;
	key.tcb = tcb;
	key.value = makeFrame(x, 0.0f, 0.0f);
	return key;
}

// Keys at 0, 1 and 2 s.
TransformPath threeKeys()
{
	TransformPath path;
	path.insert(0.0f, makeFrame(0.0f, 0.0f, 0.0f, 0.0f));
	path.insert(1.0f, makeFrame(4.0f, 2.0f, 0.0f, 0.5f));
	path.insert(2.0f, makeFrame(6.0f, -2.0f, 1.0f, 1.0f));
	return path;
}

}

TEST(TransformPathTest, KeysAreAligned)
{
	EXPECT_EQ(0u, alignof(TransformPath::Key) % 16);
}

TEST(TransformPathTest, InsertKeepsTimeOrder)
{
	TransformPath path;
	path.insert(1.0f, makeFrame(1.0f, 0.0f, 0.0f));
	path.insert(0.0f, makeFrame(0.0f, 0.0f, 0.0f));
	path.insert(2.0f, makeFrame(2.0f, 0.0f, 0.0f));
	EXPECT_EQ((std::vector<float>{ 0.0f, 1.0f, 2.0f }), timesOf(path));

	// A time of a key between the first and the last adds nothing.
	path.insert(1.0f, makeFrame(9.0f, 0.0f, 0.0f));
	EXPECT_EQ((std::vector<float>{ 0.0f, 1.0f, 2.0f }), timesOf(path));
	EXPECT_EQ(1.0f, path.getKeys()[1].value.position.x);

	path.insert(0.5f, makeFrame(0.5f, 0.0f, 0.0f));
	path.insert(1.5f, makeFrame(1.5f, 0.0f, 0.0f));
	path.insert(-1.0f, makeFrame(-1.0f, 0.0f, 0.0f));
	path.insert(3.0f, makeFrame(3.0f, 0.0f, 0.0f));
	EXPECT_EQ((std::vector<float>{ -1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f }), timesOf(path));
	for (const TransformPath::Key& key : path.getKeys())
	{
		EXPECT_EQ(key.T, key.value.position.x);
		EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 0.0f), key.tcb);
	}
}

TEST(TransformPathTest, InsertGrowsInStepsOf64)
{
	TransformPath path;
	path.insert(0.0f, Frame());
	EXPECT_EQ(64u, path.getKeys().capacity());
	for (int i = 1; i < 64; ++i)
		path.insert(float(i), Frame());
	EXPECT_EQ(64u, path.getKeys().capacity());
	path.insert(64.0f, Frame());
	EXPECT_EQ(128u, path.getKeys().capacity());
	EXPECT_EQ(65u, path.getKeys().size());
}

TEST(TransformPathTest, FewKeys)
{
	TransformPath path;
	const Frame none = path.evaluate(3.0f, 0.0f, false);
	EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 1.0f), none.position);
	EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 0.0f), none.orientation);

	// The only key's frame comes back as it is, w included.
	Frame only = makeFrame(1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f);
	only.position.w = 5.0f;
	path.insert(4.0f, only);
	for (float t : { -10.0f, 4.0f, 100.0f })
	{
		EXPECT_EQ(only.position, path.evaluate(t, 0.0f, false).position);
		EXPECT_EQ(only.position, path.evaluate(t, 8.0f, true).position);
		EXPECT_EQ(only.orientation, path.evaluate(t, 8.0f, true).orientation);
	}
}

TEST(TransformPathTest, ClampedTwoKeys)
{
	TransformPath path;
	const Frame a = makeFrame(0.0f, 2.0f, -4.0f, 0.2f, 0.0f, -1.0f);
	const Frame b = makeFrame(10.0f, 4.0f, 4.0f, 0.6f, 1.0f, 1.0f);
	path.insert(0.0f, a);
	path.insert(2.0f, b);

	expectFrame(makeFrame(5.0f, 3.0f, 0.0f, 0.4f, 0.5f, 0.0f), path.evaluate(1.0f, 0.0f, false));
	expectFrame(b, path.evaluate(3.0f, 0.0f, false));
	expectFrame(b, path.evaluate(2.0f, 0.0f, false));
	expectFrame(a, path.evaluate(-1.0f, 0.0f, false));
	expectFrame(a, path.evaluate(0.0f, 0.0f, false));
}

// Zero tension, continuity and bias give Catmull-Rom tangents, which follow evenly spaced keys
// on a line exactly inside the path.
TEST(TransformPathTest, CatmullRomFollowsEvenlySpacedKeysOnALine)
{
	TransformPath path;
	for (int i = 0; i < 5; ++i)
		path.insert(float(i), makeFrame(2.0f * i, -1.0f * i, 0.5f, 0.25f * i));

	for (float t = 1.0f; t <= 3.0f; t += 0.125f)
		expectFrame(makeFrame(2.0f * t, -1.0f * t, 0.5f, 0.25f * t), path.evaluate(t, 0.0f, false));
}

TEST(TransformPathTest, ResultHasPointAndDirectionW)
{
	TransformPath path;
	Frame a = makeFrame(0.0f, 0.0f, 0.0f);
	Frame b = makeFrame(1.0f, 0.0f, 0.0f);
	a.position.w = 3.0f;
	b.orientation.w = 7.0f;
	path.insert(0.0f, a);
	path.insert(1.0f, b);
	const Frame frame = path.evaluate(0.5f, 0.0f, false);
	EXPECT_EQ(1.0f, frame.position.w);
	EXPECT_EQ(0.0f, frame.orientation.w);
}

// Segment [1, 2] of keys whose x runs 0, 0, 8, 0, at its middle: 0.5 P1 + 0.5 P2 + 0.125 D - 0.125 S.
TEST(TransformPathTest, TensionContinuityAndBiasOfTheSegmentsFirstKey)
{
	struct Case
	{
		Vector4 tcb;
		float expected;
	};
	const Case cases[] = {
		{ Vector4(0.0f, 0.0f, 0.0f, 0.0f), 4.5f },    // D = 4, S = 0
		{ Vector4(1.0f, 0.0f, 0.0f, 0.0f), 4.0f },    // no tangents: the mean
		{ Vector4(0.0f, 0.0f, 1.0f, 0.0f), 3.0f },    // D = P1 - P0 = 0, S = P2 - P1 = 8
		{ Vector4(0.0f, 0.0f, -1.0f, 0.0f), 6.0f },   // D = P2 - P1 = 8, S = P3 - P2 = -8
		{ Vector4(0.0f, 1.0f, 0.0f, 0.0f), 5.0f },    // D = P1 - P0 = 0, S = P3 - P2 = -8
		{ Vector4(0.0f, -1.0f, 0.0f, 0.0f), 4.0f },   // D = P2 - P1 = 8, S = P2 - P1 = 8
		{ Vector4(-1.0f, 0.0f, 0.0f, 0.0f), 5.0f },   // tangents doubled: D = 8, S = 0
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << c.tcb.x << ", " << c.tcb.y << ", " << c.tcb.z);
		const TransformPath path = makePath({ makeKey(0.0f, 0.0f), makeKey(1.0f, 0.0f, c.tcb), makeKey(2.0f, 8.0f), makeKey(3.0f, 0.0f) });
		EXPECT_NEAR(c.expected, path.evaluate(1.5f, 0.0f, false).position.x, 1e-5f);
	}

	// Only the segment's first key shapes it: the same values on the second key change nothing.
	const TransformPath path = makePath({ makeKey(0.0f, 0.0f), makeKey(1.0f, 0.0f), makeKey(2.0f, 8.0f, Vector4(1.0f, 1.0f, 1.0f, 0.0f)), makeKey(3.0f, 0.0f) });
	EXPECT_NEAR(4.5f, path.evaluate(1.5f, 0.0f, false).position.x, 1e-5f);
}

// Full tension: h1 P1 + h2 P2 whatever the neighbours are; at u = 0.25, h2 = 0.15625.
TEST(TransformPathTest, FullTensionIgnoresTheNeighbours)
{
	const Vector4 tense(1.0f, 0.0f, 0.0f, 0.0f);
	const TransformPath path = makePath({ makeKey(0.0f, 100.0f), makeKey(2.0f, 4.0f, tense), makeKey(6.0f, 12.0f), makeKey(7.0f, -50.0f) });
	EXPECT_NEAR(4.0f + 8.0f * 0.15625f, path.evaluate(3.0f, 0.0f, false).position.x, 1e-5f);
}

TEST(TransformPathTest, LoopingWithoutEndWrapsAtTheLastKey)
{
	const TransformPath path = threeKeys();
	expectFrame(path.evaluate(0.5f, 0.0f, true), path.evaluate(2.5f, 0.0f, true));
	expectFrame(path.evaluate(0.25f, 0.0f, true), path.evaluate(-1.75f, 0.0f, true));
	expectFrame(path.getKeys()[2].value, path.evaluate(2.0f, 0.0f, true));
	expectFrame(path.getKeys()[0].value, path.evaluate(0.0f, 0.0f, true));
}

TEST(TransformPathTest, LoopingWithEndRunsBackToTheFirstKey)
{
	const TransformPath path = threeKeys();
	expectFrame(path.getKeys()[2].value, path.evaluate(2.0f, 3.0f, true));
	expectFrame(path.getKeys()[0].value, path.evaluate(3.0f, 3.0f, true));
	expectFrame(path.evaluate(0.5f, 3.0f, true), path.evaluate(3.5f, 3.0f, true));

	// x of the keys 0, 4, 6; from the last key the neighbours wrap: P(i-1) = 4, P(i+1) = 0,
	// P(i+2) = 4, so D = -2 and S = -1, and the middle is 3 - 0.25 + 0.125.
	EXPECT_NEAR(2.875f, path.evaluate(2.5f, 3.0f, true).position.x, 1e-5f);

	// Inside the keys looping differs from clamping only by the wrapped neighbours.
	const float looped = path.evaluate(0.5f, 3.0f, true).position.x;
	const float clamped = path.evaluate(0.5f, 3.0f, false).position.x;
	EXPECT_NE(looped, clamped);
}

TEST(TransformPathTest, WrapTime)
{
	struct Case
	{
		float time, start, end, expected;
	};
	const Case cases[] = {
		{ 5.5f, 1.0f, 5.0f, 1.5f },
		{ 0.0f, 1.0f, 5.0f, 4.0f },
		{ 3.0f, 1.0f, 5.0f, 3.0f },
		{ 1.0f, 1.0f, 5.0f, 1.0f },
		{ 5.0f, 1.0f, 5.0f, 5.0f },
		{ 9.0f, 1.0f, 5.0f, 5.0f },
		{ -3.0f, 1.0f, 5.0f, 1.0f },
		{ 21.5f, 1.0f, 5.0f, 1.5f },
		{ -14.5f, 1.0f, 5.0f, 1.5f },
		{ 0.75f, 0.0f, 0.5f, 0.25f },
	};
	for (const Case& c : cases)
		EXPECT_FLOAT_EQ(c.expected, TransformPath::wrapTime(c.time, c.start, c.end)) << c.time;
}

// A range without a period, or a time that is not finite, gives the start; far-away times end up
// inside the range instead of stepping period by period.
TEST(TransformPathTest, WrapTimeWithoutPeriodOrFarAway)
{
	EXPECT_EQ(2.0f, TransformPath::wrapTime(7.0f, 2.0f, 2.0f));
	EXPECT_EQ(2.0f, TransformPath::wrapTime(7.0f, 2.0f, 1.0f));
	EXPECT_EQ(0.0f, TransformPath::wrapTime(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f));
	EXPECT_EQ(0.0f, TransformPath::wrapTime(std::numeric_limits<float>::infinity(), 0.0f, 1.0f));

	for (float time : { 1.0e30f, -1.0e30f, 3.0e9f, 16777217.0f })
	{
		const float t = TransformPath::wrapTime(time, 0.0f, 0.1f);
		EXPECT_GE(t, 0.0f) << time;
		EXPECT_LE(t, 0.1f) << time;
	}

	// A looping path with all keys at one time has no period either.
	TransformPath path;
	path.insert(1.0f, makeFrame(1.0f, 0.0f, 0.0f));
	path.insert(1.0f, makeFrame(2.0f, 0.0f, 0.0f));
	const Frame frame = path.evaluate(50.0f, 0.0f, true);
	EXPECT_TRUE(std::isfinite(frame.position.x));
}

TEST(TransformPathTest, FrameTransform)
{
	const float half = std::sqrt(0.5f);

	const Transform yaw = makeFrame(1.0f, 2.0f, 3.0f, float(M_PI) / 2.0f).transform();
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 0.0f), yaw.getTranslation());
	EXPECT_NEAR(0.0f, yaw.getRotation().x, 1e-6f);
	EXPECT_NEAR(half, yaw.getRotation().y, 1e-6f);
	EXPECT_NEAR(0.0f, yaw.getRotation().z, 1e-6f);
	EXPECT_NEAR(half, yaw.getRotation().w, 1e-6f);

	const Transform pitch = makeFrame(0.0f, 0.0f, 0.0f, 0.0f, float(M_PI) / 2.0f).transform();
	EXPECT_NEAR(half, pitch.getRotation().x, 1e-6f);
	EXPECT_NEAR(half, pitch.getRotation().w, 1e-6f);

	const Transform roll = makeFrame(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, float(M_PI) / 2.0f).transform();
	EXPECT_NEAR(half, roll.getRotation().z, 1e-6f);
	EXPECT_NEAR(half, roll.getRotation().w, 1e-6f);

	// Ry·Rx·Rz turns a vector about Z first, then X, then Y: Y goes to Z under X, Z to X under Y.
	const Transform both = makeFrame(0.0f, 0.0f, 0.0f, float(M_PI) / 2.0f, float(M_PI) / 2.0f).transform();
	expectNear(Vector4(1.0f, 0.0f, 0.0f, 0.0f), both.rotate(Vector4(0.0f, 1.0f, 0.0f, 0.0f)));
	// All three: Z stays under Z, goes to -Y under X, stays under Y.
	const Transform all = makeFrame(0.0f, 0.0f, 0.0f, float(M_PI) / 2.0f, float(M_PI) / 2.0f, float(M_PI) / 2.0f).transform();
	expectNear(Vector4(0.0f, -1.0f, 0.0f, 0.0f), all.rotate(Vector4(0.0f, 0.0f, 1.0f, 0.0f)));

	// Angles below 1e-6 are no rotation at all.
	const Transform tiny = makeFrame(0.0f, 0.0f, 0.0f, 9e-7f, -9e-7f, 5e-7f).transform();
	EXPECT_EQ(Quaternion::identity(), tiny.getRotation());
}

TEST(TransformPathTest, RoundTripsThroughTheBinaryForm)
{
	const TransformPath source = makePath({
		makeKey(0.0f, 1.0f, Vector4(0.5f, -0.25f, 0.125f, 9.0f)),
		makeKey(1.5f, 2.0f),
		makeKey(4.0f, -3.0f, Vector4(-1.0f, 1.0f, 0.0f, 0.0f)),
	});

	std::vector<uint8_t> bytes;
	{
		DynamicMemoryStream stream(&bytes, false, true);
		TransformPath copy(source);
		ASSERT_TRUE(BinarySerializer(&stream).writeObject(&copy));
	}
	DynamicMemoryStream stream(&bytes, true, false);
	const Ref<TransformPath> back = checkedCast<TransformPath>(BinarySerializer(&stream).readObject());
	ASSERT_TRUE(back);
	ASSERT_EQ(source.getKeys().size(), back->getKeys().size());
	for (uint32_t i = 0; i < source.getKeys().size(); ++i)
	{
		EXPECT_EQ(source.getKeys()[i].T, back->getKeys()[i].T);
		EXPECT_EQ(source.getKeys()[i].tcb, back->getKeys()[i].tcb);
		EXPECT_EQ(source.getKeys()[i].value.position, back->getKeys()[i].value.position);
		EXPECT_EQ(source.getKeys()[i].value.orientation, back->getKeys()[i].value.orientation);
	}
}
