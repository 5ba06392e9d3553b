#include <cmath>
#include "Animation/AnimationFactory.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Common/TestDatabase.h"

namespace korvane::animation::test
{
namespace
{

/*! Three keys: bone 0 offset x of 0, 1 and 4 and orientation about Z by 0, 0.5 and 1.5 rad, at
 * the times given. Bone 2 is animated only in the middle key.
 */
Ref<Animation> threeKeys(float t0, float t1, float t2)
{
	Ref<Animation> clip = new Animation();
	const float times[3] = { t0, t1, t2 };
	const float xs[3] = { 0.0f, 1.0f, 4.0f };
	const float angles[3] = { 0.0f, 0.5f, 1.5f };
	for (int i = 0; i < 3; ++i)
	{
		Pose pose;
		pose.setBone(0, Vector4(xs[i], 0, 0, 0), aboutZ(angles[i]));
		if (i == 1)
			pose.setBoneOffset(2, Vector4(0, 8, 0, 0));
		clip->addKeyPose(times[i], pose);
	}
	return clip;
}

/*! The Catmull-Rom weights at u = 0.5 with tension 0.5, for the keys before, at the start of,
 * at the end of and after the segment: −1/16, 9/16, 9/16, −1/16.
 */
struct Expected
{
	float x;
	Quaternion q;
};

Expected halfWay(int before, int from, int to, int after)
{
	const float xs[3] = { 0.0f, 1.0f, 4.0f };
	const float angles[3] = { 0.0f, 0.5f, 1.5f };
	const float w[4] = { -0.0625f, 0.5625f, 0.5625f, -0.0625f };
	const int keys[4] = { before, from, to, after };
	float x = 0.0f, qz = 0.0f, qw = 0.0f;
	for (int i = 0; i < 4; ++i)
	{
		x += w[i] * xs[keys[i]];
		qz += w[i] * std::sin(angles[keys[i]] * 0.5f);
		qw += w[i] * std::cos(angles[keys[i]] * 0.5f);
	}
	const float length = std::sqrt(qz * qz + qw * qw);
	return { x, Quaternion(0, 0, qz / length, qw / length) };
}

TEST(AnimationClipTest, WrapsIntoTheSpanAndInterpolates)
{
	// Half-way through the first segment the neighbours are the last key and the middle one;
	// through the second, the first key and (wrapping) the first key again.
	const Expected first = halfWay(2, 0, 1, 2);
	const Expected second = halfWay(0, 1, 2, 0);
	EXPECT_NEAR(0.0625f, first.x, 1e-6f);
	EXPECT_NEAR(2.8125f, second.x, 1e-6f);

	struct Case
	{
		float t0;
		float time;
		const Expected* expected;
	};
	const Case cases[] = {
		// Keys at 0, 1 and 2: 2.5 wraps to 0.5, −0.5 to 1.5.
		{ 0.0f, 0.5f, &first },
		{ 0.0f, 2.5f, &first },
		{ 0.0f, -0.5f, &second },
		{ 0.0f, 1.5f, &second },
		{ 0.0f, 6.5f, &first },
		{ 0.0f, -5.5f, &first },
		// Keys at 3, 4 and 5: before, inside and past the span.
		{ 3.0f, 3.5f, &first },
		{ 3.0f, 4.5f, &second },
		{ 3.0f, 2.5f, &second },
		{ 3.0f, 5.5f, &first },
		{ 3.0f, 1.5f, &first },
		{ 3.0f, 0.5f, &second },
		{ 3.0f, 10.5f, &second },
	};
	for (const Case& c : cases)
	{
		Ref<Animation> clip = threeKeys(c.t0, c.t0 + 1.0f, c.t0 + 2.0f);
		Pose pose;
		EXPECT_TRUE(clip->getPose(c.time, pose));
		expectNear(Vector4(c.expected->x, 0, 0, 0), pose.getBoneOffset(0), 1e-5f);
		expectNear(c.expected->q, pose.getBoneOrientation(0), 1e-5f);
	}
}

TEST(AnimationClipTest, AtAKeyTheResultIsThatKey)
{
	Ref<Animation> clip = threeKeys(1.0f, 2.0f, 3.0f);
	const float xs[3] = { 0.0f, 1.0f, 4.0f };
	const float angles[3] = { 0.0f, 0.5f, 1.5f };
	for (int i = 0; i < 3; ++i)
	{
		Pose pose;
		clip->getPose(1.0f + float(i), pose);
		expectNear(Vector4(xs[i], 0, 0, 0), pose.getBoneOffset(0));
		expectNear(aboutZ(angles[i]), pose.getBoneOrientation(0));
	}
	// Bone 2 exists only in the middle key: rest offsets elsewhere, present in every result.
	Pose atFirst;
	clip->getPose(1.0f, atFirst);
	EXPECT_EQ(Vector4(0, 0, 0, 0), atFirst.getBoneOffset(2));
	ASSERT_NE(nullptr, atFirst.getEntry(2));
	Pose halfWayIn;
	clip->getPose(1.5f, halfWayIn);
	expectNear(Vector4(0, 8 * 0.5625f, 0, 0), halfWayIn.getBoneOffset(2));
}

TEST(AnimationClipTest, TwoKeysAndFewer)
{
	Ref<Animation> clip = new Animation();
	Pose a = makePose({ { 0, Vector4(0, 0, 0, 0) } });
	Pose b = makePose({ { 0, Vector4(2, 0, 0, 0) } });
	clip->addKeyPose(0.0f, a);
	clip->addKeyPose(1.0f, b);
	// Indices 1, 0, 1, 0: both neighbours from the other key; at u = 0.25 the weights of a and b
	// are 1 − h − τ(u³ − u²) + τ(u³ − u²) and h − τ(u³ − 2u² + u) + τ(u³ − 2u² + u), h = 0.15625.
	Pose pose;
	clip->getPose(0.25f, pose);
	expectNear(Vector4(2.0f * 0.15625f, 0, 0, 0), pose.getBoneOffset(0));

	Ref<Animation> one = new Animation();
	one->addKeyPose(0.5f, b);
	for (float time : { -3.0f, 0.5f, 100.0f })
	{
		Pose out;
		one->getPose(time, out);
		EXPECT_EQ(Vector4(2, 0, 0, 0), out.getBoneOffset(0));
	}

	Ref<Animation> none = new Animation();
	Pose untouched = makePose({ { 4, Vector4(1, 1, 1, 0) } });
	EXPECT_TRUE(none->getPose(1.0f, untouched));
	EXPECT_EQ(Vector4(1, 1, 1, 0), untouched.getBoneOffset(4));
}

TEST(AnimationClipTest, RoundTrip)
{
	Ref<Animation> clip = threeKeys(0.25f, 1.0f, 2.0f);
	for (bool xml : { false, true })
	{
		Ref<Animation> read = korvane::test::roundTrip<Animation>(clip, xml);
		ASSERT_TRUE(read);
		ASSERT_EQ(3, read->getKeyPoseCount());
		EXPECT_EQ(0.25f, read->getKeyPose(0).at);
		EXPECT_EQ(Vector4(4, 0, 0, 0), read->getKeyPose(2).pose.getBoneOffset(0));
		EXPECT_EQ(Vector4(0, 8, 0, 0), read->getKeyPose(1).pose.getBoneOffset(2));
	}
}

// A clip whose keys span no time has no period to loop by: it is refused when read.
TEST(AnimationClipTest, ZeroOrNegativeSpanIsRefused)
{
	struct Case
	{
		float first;
		float last;
	};
	for (const Case& c : { Case{ 1.0f, 1.0f }, Case{ 2.0f, 1.0f }, Case{ 0.0f, std::nanf("") }, Case{ 0.0f, INFINITY } })
	{
		Ref<Animation> clip = new Animation();
		clip->addKeyPose(c.first, Pose());
		clip->addKeyPose(c.last, Pose());
		for (bool xml : { false, true })
		{
			korvane::test::LogCapture errors;
			EXPECT_FALSE(korvane::test::roundTrip<Animation>(clip, xml));
			ASSERT_FALSE(errors.lines().empty());
			EXPECT_EQ(0u, errors.lines()[0].find(L"Animation load failed; keys span no time")) << c.first << " " << c.last;
		}
	}

	// In code such a clip still answers, at the first key.
	Ref<Animation> flat = new Animation();
	flat->addKeyPose(1.0f, makePose({ { 0, Vector4(1, 0, 0, 0) } }));
	flat->addKeyPose(1.0f, makePose({ { 0, Vector4(3, 0, 0, 0) } }));
	Pose pose;
	flat->getPose(7.0f, pose);
	EXPECT_TRUE(std::isfinite(pose.getBoneOffset(0).x));
}

TEST(AnimationClipTest, FactoryServesTheFourTypesFromTheDatabase)
{
	korvane::test::TestDatabase assets("animation.compact");
	ASSERT_TRUE(assets.valid());
	Ref<AnimationFactory> factory = new AnimationFactory(assets.database);
	assets.resourceManager->addFactory(factory);

	const resource::IResourceFactory::TypeSet expected = { &StateGraph::getClassTypeInfo(), &Animation::getClassTypeInfo(),
		&Skeleton::getClassTypeInfo(), &Pose::getClassTypeInfo() };
	EXPECT_EQ(expected, factory->getResourceTypes());
	EXPECT_TRUE(factory->isCacheable());

	const Guid skeletonGuid = assets.store(L"Skeleton", makeChain(2));
	const Guid clipGuid = assets.store(L"Clip", threeKeys(0.0f, 1.0f, 2.0f));
	Ref<Pose> pose = new Pose();
	pose->setBoneOffset(3, Vector4(1, 0, 0, 0));
	const Guid poseGuid = assets.store(L"Pose", pose);

	resource::ResourceRef<Skeleton> skeleton(skeletonGuid);
	ASSERT_TRUE(assets.resourceManager->bind(skeleton));
	ASSERT_TRUE(skeleton.validate());
	EXPECT_EQ(2u, skeleton.get()->getBoneCount());

	resource::ResourceRef<Animation> clip(clipGuid);
	ASSERT_TRUE(assets.resourceManager->bind(clip) && clip.validate());
	EXPECT_EQ(3, clip.get()->getKeyPoseCount());

	resource::ResourceRef<Pose> boundPose(poseGuid);
	ASSERT_TRUE(assets.resourceManager->bind(boundPose) && boundPose.validate());
	EXPECT_EQ(Vector4(1, 0, 0, 0), boundPose.get()->getBoneOffset(3));

	// The object is whatever the instance holds; the manager refuses it under another type.
	{
		korvane::test::LogCapture errors;
		resource::ResourceRef<Animation> wrong(skeletonGuid);
		assets.resourceManager->bind(wrong);
		EXPECT_FALSE(wrong.validate());
		EXPECT_TRUE(checkedCast<Skeleton>(factory->create(assets.resourceManager, Animation::getClassTypeInfo(), skeletonGuid)));
	}

	// No instance: no object.
	Guid missing;
	missing.create();
	EXPECT_FALSE(factory->create(assets.resourceManager, Skeleton::getClassTypeInfo(), missing));

	// An instance whose clip spans no time does not load.
	Ref<Animation> flat = new Animation();
	flat->addKeyPose(1.0f, Pose());
	flat->addKeyPose(1.0f, Pose());
	const Guid flatGuid = assets.store(L"Flat", flat);
	korvane::test::LogCapture errors;
	resource::ResourceRef<Animation> flatRef(flatGuid);
	assets.resourceManager->bind(flatRef);
	EXPECT_FALSE(flatRef.validate());
	ASSERT_FALSE(errors.lines().empty());
	EXPECT_EQ(0u, errors.lines()[0].find(L"Animation load failed; keys span no time"));
}

}
}
