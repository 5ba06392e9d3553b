/*
 * Checks skeletons and poses from storage through to evaluation: both are written and read back in
 * an XML and a non-XML form, malformed ones have to be refused with a log line, and blended or
 * posed results are compared with values worked out by hand. A bone names its parent by index, −1
 * for a root, and starts from its parent's far end, one parent length along the parent's +Z. A
 * pose is sparse: entries sorted by bone index, laid over the rest transforms. The rules on
 * parents and indices are enforced on reading, so objects built in code can break them and still
 * reach the evaluation.
 */
#include <cmath>
#include "Animation/SkeletonUtils.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"

namespace korvane::animation::test
{
namespace
{

TEST(AnimationSkeletonTest, BoneDefaultsAndRoundTrip)
{
	Ref<Bone> defaults = new Bone();
	EXPECT_EQ(-1, defaults->getParent());
	EXPECT_EQ(Vector4(0, 0, 0, 1), defaults->getPosition());
	EXPECT_EQ(Quaternion::identity(), defaults->getOrientation());
	EXPECT_EQ(1.0f, defaults->getLength().get());
	EXPECT_EQ(0.0f, defaults->getRadius().get());
	EXPECT_FALSE(defaults->getEnableLimits());

	// The name holds a character outside ASCII, so the round trip also covers text encoding in
	// both forms.
	Ref<Bone> bone = makeBone(L"Ärm", 2, Vector4(1, 2, 3, 1), 0.75f, aboutZ(0.3f), 0.1f);
	bone->setEnableLimits(true);
	bone->setTwistLimit(0.4f);
	bone->setConeLimit(Vector2(0.5f, 0.6f));
	for (bool xml : { false, true })
	{
		Ref<Bone> read = korvane::test::roundTrip<Bone>(bone, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(L"Ärm", read->getName());
		EXPECT_EQ(2, read->getParent());
		EXPECT_EQ(Vector4(1, 2, 3, 1), read->getPosition());
		// The orientation alone is given a tolerance; the other floats have to come back equal.
		expectNear(aboutZ(0.3f), read->getOrientation(), 1e-6f);
		EXPECT_EQ(0.75f, read->getLength().get());
		EXPECT_EQ(0.1f, read->getRadius().get());
		EXPECT_TRUE(read->getEnableLimits());
		EXPECT_EQ(0.4f, read->getTwistLimit());
		EXPECT_EQ(Vector2(0.5f, 0.6f), read->getConeLimit());
	}
}

// Version-0 bones carry no limit members and keep the defaults.
TEST(AnimationSkeletonTest, VersionZeroBoneHasNoLimits)
{
	const std::string xml =
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.animation.Bone\" version=\"0\">\n"
		"\t<name>Leg</name>\n\t<parent>0</parent>\n\t<position>0, 1, 0, 1</position>\n"
		"\t<orientation>0, 0, 0, 1</orientation>\n\t<length>2</length>\n\t<radius>0.25</radius>\n"
		"</object>\n";
	Ref<Bone> bone = korvane::test::readXml<Bone>(xml);
	ASSERT_TRUE(bone);
	EXPECT_EQ(L"Leg", bone->getName());
	EXPECT_EQ(2.0f, bone->getLength().get());
	EXPECT_FALSE(bone->getEnableLimits());
	EXPECT_EQ(0.0f, bone->getTwistLimit());
	EXPECT_EQ(Vector2(0, 0), bone->getConeLimit());
}

TEST(AnimationSkeletonTest, SkeletonRoundTripKeepsBonesInOrder)
{
	Ref<Skeleton> skeleton = makeSkeleton({ makeBone(L"Root", -1, Vector4(0, 0, 0, 1), 1.0f), makeBone(L"Child", 0, Vector4(0, 0, 0, 1), 2.0f) });
	for (bool xml : { false, true })
	{
		Ref<Skeleton> read = korvane::test::roundTrip<Skeleton>(skeleton, xml);
		ASSERT_TRUE(read);
		ASSERT_EQ(2u, read->getBoneCount());
		EXPECT_EQ(L"Root", read->getBone(0)->getName());
		EXPECT_EQ(0, read->getBone(1)->getParent());
		EXPECT_EQ(2.0f, read->getBone(1)->getLength().get());
	}
}

// Parents that the evaluation could not follow to a root are refused when read, with one line.
TEST(AnimationSkeletonTest, ParentsPastTheBonesOrInACycleAreRefused)
{
	// One parent per bone, so the list's size is the bone count. In turn: an index one past the
	// last bone, one far past it, two bones with no root between them, a bone that is its own
	// parent, and a sound chain of bones 0 and 1 beside a separate cycle of 2 and 3. The last
	// shows that finding a root somewhere is not enough: every bone has to lead to one.
	struct Case
	{
		std::vector<int32_t> parents;
		const wchar_t* reason;
	};
	const Case cases[] = {
		{ { -1, 2 }, L"names parent 2 of 2 bones" },
		{ { -1, 256 }, L"names parent 256 of 2 bones" },
		{ { 1, 0 }, L"form a cycle" },
		{ { -1, 1 }, L"form a cycle" },
		{ { -1, 0, 3, 2 }, L"form a cycle" },
	};
	for (const Case& c : cases)
	{
		// Adding bones and writing them accept any parent; the refusal comes from the reading half
		// of the round trip, which then gives no object.
		Ref<Skeleton> skeleton = new Skeleton();
		for (int32_t parent : c.parents)
			skeleton->addBone(makeBone(L"B", parent, Vector4(0, 0, 0, 1), 1.0f));
		for (bool xml : { false, true })
		{
			// Made anew for each form, so the first line belongs to this load and not to an
			// earlier one.
			korvane::test::LogCapture errors;
			EXPECT_FALSE(korvane::test::roundTrip<Skeleton>(skeleton, xml));
			ASSERT_FALSE(errors.lines().empty());
			const std::wstring line = errors.lines().front();
			EXPECT_EQ(0u, line.find(L"Skeleton load failed; ")) << line;
			EXPECT_NE(std::wstring::npos, line.find(c.reason)) << line;
		}
	}
}

TEST(AnimationSkeletonTest, MissingBoneIsRefused)
{
	Ref<Skeleton> skeleton = new Skeleton();
	skeleton->addBone(makeBone(L"Root", -1, Vector4(0, 0, 0, 1), 1.0f));
	// The null keeps its place in the list, so the message counts from zero: bone 1 is the second
	// one.
	skeleton->addBone(nullptr);
	korvane::test::LogCapture errors;
	EXPECT_FALSE(korvane::test::roundTrip<Skeleton>(skeleton, false));
	ASSERT_FALSE(errors.lines().empty());
	EXPECT_EQ(L"Skeleton load failed; bone 1 is missing", errors.lines().front());
}

TEST(AnimationPoseTest, MissingEntriesReadAsRest)
{
	Pose pose;
	EXPECT_EQ(Vector4(0, 0, 0, 0), pose.getBoneOffset(3));
	EXPECT_EQ(Quaternion::identity(), pose.getBoneOrientation(3));

	// Set in the order 5, 1, 3, so the last one has to go between two existing entries.
	pose.setBoneOrientation(5, aboutZ(1.0f));
	pose.setBoneOffset(1, Vector4(1, 0, 0, 0));
	pose.setBoneOrientation(3, aboutZ(0.5f));
	// Inserted in order; an entry made for its orientation has a zero offset.
	ASSERT_EQ(3u, pose.getEntries().size());
	EXPECT_EQ(1u, pose.getEntries()[0].index);
	EXPECT_EQ(3u, pose.getEntries()[1].index);
	EXPECT_EQ(5u, pose.getEntries()[2].index);
	EXPECT_EQ(Vector4(0, 0, 0, 0), pose.getBoneOffset(3));
	// The converse of the line before: an entry made for its offset has the identity as
	// orientation.
	EXPECT_EQ(Quaternion::identity(), pose.getBoneOrientation(1));

	// Eight words of 32 bits give one bit to each index from 0 to 255. Indices 1, 3 and 5 all fall
	// in word 0, as 2 + 8 + 32 = 42.
	uint32_t mask[8] = {};
	pose.getIndexMask(mask);
	EXPECT_EQ((1u << 1) | (1u << 3) | (1u << 5), mask[0]);
}

TEST(AnimationPoseTest, RoundTripKeepsEntries)
{
	Pose pose;
	pose.setBoneOffset(7, Vector4(1, 2, 3, 0));
	// 255 is the greatest index a stored pose may use.
	pose.setBoneOrientation(255, aboutX(0.25f));
	for (bool xml : { false, true })
	{
		Ref<Pose> read = korvane::test::roundTrip<Pose>(&pose, xml);
		ASSERT_TRUE(read);
		ASSERT_EQ(2u, read->getEntries().size());
		EXPECT_EQ(Vector4(1, 2, 3, 0), read->getBoneOffset(7));
		expectNear(aboutX(0.25f), read->getBoneOrientation(255), 1e-6f);
	}
}

// An index the blending mask cannot tell apart from another is refused instead of posing that bone.
TEST(AnimationPoseTest, IndexBeyond255IsRefused)
{
	// 256 is the first index refused. Cut to eight bits, the three would pass for bones 0, 44 and
	// 255.
	for (uint32_t index : { 256u, 300u, 0xFFFFFFFFu })
	{
		Pose pose;
		// A valid entry beside the bad one does not save the pose: the whole load fails.
		pose.setBoneOffset(1, Vector4(1, 0, 0, 0));
		pose.setBoneOffset(index, Vector4(2, 0, 0, 0));
		for (bool xml : { false, true })
		{
			korvane::test::LogCapture errors;
			EXPECT_FALSE(korvane::test::roundTrip<Pose>(&pose, xml));
			ASSERT_FALSE(errors.lines().empty());
			EXPECT_EQ(L"Pose load failed; bone index " + std::to_wstring(index) + L" beyond 255", errors.lines()[0]);
		}
	}
}

// Lookups search by index: stored entries out of order or repeated are put in order, the later one kept.
TEST(AnimationPoseTest, StoredEntriesAreSortedAndRepeatsKeepTheLater)
{
	const std::string xml =
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.animation.Pose\" version=\"0\">\n\t<bones>\n"
		"\t\t<item><index>9</index><offset>9, 0, 0, 0</offset><orientation>0, 0, 0, 1</orientation></item>\n"
		"\t\t<item><index>2</index><offset>2, 0, 0, 0</offset><orientation>0, 0, 0, 1</orientation></item>\n"
		"\t\t<item><index>9</index><offset>10, 0, 0, 0</offset><orientation>0, 0, 0, 1</orientation></item>\n"
		"\t</bones>\n</object>\n";
	Ref<Pose> pose = korvane::test::readXml<Pose>(xml);
	ASSERT_TRUE(pose);
	ASSERT_EQ(2u, pose->getEntries().size());
	EXPECT_EQ(2u, pose->getEntries()[0].index);
	EXPECT_EQ(Vector4(2, 0, 0, 0), pose->getBoneOffset(2));
	EXPECT_EQ(Vector4(10, 0, 0, 0), pose->getBoneOffset(9));
}

TEST(AnimationPoseTest, WeightedSumOfFourPoses)
{
	// The weights used below add up to 1, and a pose without an entry adds a zero offset. Bone 0
	// gets 0.5·1 + 0.25·3 = 1.25, bone 2 gets 0.5·2 = 1 and bone 40 gets 0.125·4 = 0.5. The result
	// has an entry for each bone that occurs in at least one input.
	Pose a = makePose({ { 0, Vector4(1, 0, 0, 0) }, { 2, Vector4(0, 2, 0, 0) } });
	a.setBoneOrientation(0, aboutZ(0.2f));
	Pose b = makePose({ { 0, Vector4(3, 0, 0, 0) } });
	b.setBoneOrientation(0, aboutZ(0.4f));
	Pose c;
	Pose d = makePose({ { 40, Vector4(0, 0, 4, 0) } });

	Pose out;
	sumWeightedPoses(out, a, SimdScalar(0.5f), b, SimdScalar(0.25f), c, SimdScalar(0.125f), d, SimdScalar(0.125f));
	ASSERT_EQ(3u, out.getEntries().size());
	EXPECT_EQ(0u, out.getEntries()[0].index);
	EXPECT_EQ(2u, out.getEntries()[1].index);
	EXPECT_EQ(40u, out.getEntries()[2].index);
	expectNear(Vector4(1.25f, 0, 0, 0), out.getBoneOffset(0));
	expectNear(Vector4(0, 1, 0, 0), out.getBoneOffset(2));
	expectNear(Vector4(0, 0, 0.5f, 0), out.getBoneOffset(40));

	// Orientations: the weighted component sum (absent ones are the identity), normalised.
	const Quaternion qa = aboutZ(0.2f), qb = aboutZ(0.4f);
	// The poses c and d have no entry for bone 0, so each adds its weight of 0.125 to w as an
	// identity: the 0.25 at the end of w. They add nothing to z.
	const float z = 0.5f * qa.z + 0.25f * qb.z;
	const float w = 0.5f * qa.w + 0.25f * qb.w + 0.25f;
	const float length = std::sqrt(z * z + w * w);
	expectNear(Quaternion(0, 0, z / length, w / length), out.getBoneOrientation(0));
	expectNear(Quaternion::identity(), out.getBoneOrientation(2));
}

TEST(AnimationPoseTest, WeightedSumOfNothingIsTheIdentity)
{
	// The weighted sum is only about 7e-8 long. Normalising it would give a quarter turn about Z;
	// a sum this small has to give the exact identity instead.
	Pose a;
	a.setBoneOrientation(1, Quaternion(0, 0, 0.5f, 0.5f));
	Pose out;
	sumWeightedPoses(out, a, SimdScalar(1e-7f), a, SimdScalar(0.0f), a, SimdScalar(0.0f), a, SimdScalar(0.0f));
	EXPECT_EQ(Quaternion::identity(), out.getBoneOrientation(1));

	Pose empty, blended;
	blendPoses(empty, empty, SimdScalar(0.5f), blended);
	EXPECT_TRUE(blended.getEntries().empty());
}

TEST(AnimationPoseTest, BlendFollowsTheShortArc)
{
	const Quaternion q = aboutZ(0.6f);
	// The same rotation as q with all signs turned, so the dot product of the two is −1. Blended
	// component by component without aligning the signs, weight 0.3 would give 0.7q − 0.3q = 0.4q,
	// and weights near a half would cancel out.
	const Quaternion minusQ(-q.x, -q.y, -q.z, -q.w);
	for (float weight : { 0.0f, 0.3f, 1.0f })
	{
		Pose a, b, out;
		a.setBoneOrientation(0, q);
		b.setBoneOrientation(0, minusQ);
		blendPoses(a, b, SimdScalar(weight), out);
		expectNear(minusQ, out.getBoneOrientation(0));
	}

	// Weight 0 gives poseA, 1 poseB; in between the spherical blend of the angles.
	Pose a, b;
	a.setBone(0, Vector4(0, 0, 0, 0), aboutZ(0.0f));
	b.setBone(0, Vector4(2, 0, 0, 0), aboutZ(1.2f));
	struct Case
	{
		float weight;
		float angle;
		float x;
	};
	// Offsets blend linearly while angles follow the arc: weight 0.25 gives 0.25·2 = 0.5 and
	// 0.25·1.2 = 0.3 rad.
	for (const Case& c : { Case{ 0.0f, 0.0f, 0.0f }, Case{ 0.25f, 0.3f, 0.5f }, Case{ 1.0f, 1.2f, 2.0f } })
	{
		Pose out;
		blendPoses(a, b, SimdScalar(c.weight), out);
		expectNear(Vector4(c.x, 0, 0, 0), out.getBoneOffset(0));
		expectNear(aboutZ(c.angle), out.getBoneOrientation(0));
	}

	// Close rotations blend linearly, without renormalising.
	Pose near0, near1, out;
	// At 0.4 rad apart the quaternions' dot product is cos 0.2 ≈ 0.98, against cos 0.6 ≈ 0.83 for
	// the pair above. The half-way result is cos 0.1 ≈ 0.995 long, so callers can get a quaternion
	// slightly short of unit length.
	near0.setBoneOrientation(0, aboutZ(0.0f));
	near1.setBoneOrientation(0, aboutZ(0.4f));
	blendPoses(near0, near1, SimdScalar(0.5f), out);
	const Quaternion q1 = aboutZ(0.4f);
	expectNear(Quaternion(0, 0, 0.5f * q1.z, 0.5f + 0.5f * q1.w), out.getBoneOrientation(0));
}

// Outside the data read from assets, an index past 255 still shares its mask bit with index & 255.
TEST(AnimationPoseTest, MaskBitOfAnIndexPast255)
{
	Pose a;
	// 300 & 255 = 44, so the result gets an entry for bone 44. Neither input stores an entry 44,
	// so two rest values are blended and the offset of 5 is not carried over.
	a.setBoneOffset(300, Vector4(5, 0, 0, 0));
	Pose empty, out;
	blendPoses(a, empty, SimdScalar(0.5f), out);
	ASSERT_EQ(1u, out.getEntries().size());
	EXPECT_EQ(44u, out.getEntries()[0].index);
	EXPECT_EQ(Vector4(0, 0, 0, 0), out.getBoneOffset(44));
}

TEST(AnimationPoseTest, RestAndPosedModelTransforms)
{
	Ref<Skeleton> skeleton = makeSkeleton({
		makeBone(L"Root", -1, Vector4(1, 0, 0, 1), 2.0f, aboutX(float(M_PI) / 2.0f)),
		makeBone(L"Child", 0, Vector4(0, 0, 0, 1), 1.0f),
		makeBone(L"Grandchild", 1, Vector4(0, 0.5f, 0, 1), 1.0f, aboutZ(float(M_PI) / 2.0f)),
	});

	AlignedArray<Transform> rest;
	computeBoneTransforms(skeleton, rest);
	ASSERT_EQ(3u, rest.size());
	// The root turns +Z onto −Y: its end, and the child's origin, lie 2 below it.
	expectNear(Transform(Vector4(1, 0, 0, 0), aboutX(float(M_PI) / 2.0f)), rest[0]);
	expectNear(Transform(Vector4(1, -2, 0, 0), aboutX(float(M_PI) / 2.0f)), rest[1]);
	// The child's end lies at y = −2 − 1 = −3. The root's turn takes +Y onto +Z, so the
	// grandchild's own 0.5 along Y appears as z = 0.5.
	expectNear(Transform(Vector4(1, -3, 0.5f, 0), aboutX(float(M_PI) / 2.0f) * aboutZ(float(M_PI) / 2.0f)), rest[2]);

	AlignedArray<Transform> locals;
	computeBoneLocalTransforms(skeleton, locals);
	// A local transform holds the bone's own position and orientation only; the parent's length of
	// 1 is not in it.
	expectNear(Transform(Vector4(0, 0.5f, 0, 0), aboutZ(float(M_PI) / 2.0f)), locals[2]);

	Pose pose;
	// The root's pose turn cancels its rest turn, so the chain runs along +Z again. The child lies
	// at the root's length plus its offset, 2 + 1 = 3, and the grandchild at 3 + 1 = 4 with its
	// own 0.5 along Y.
	pose.setBoneOffset(1, Vector4(0, 0, 1, 0));
	pose.setBoneOrientation(0, aboutX(-float(M_PI) / 2.0f));
	AlignedArray<Transform> posed;
	computePoseTransforms(skeleton, &pose, posed);
	expectNear(Transform(Vector4(1, 0, 0, 0), Quaternion::identity()), posed[0]);
	expectNear(Transform(Vector4(1, 0, 3, 0), Quaternion::identity()), posed[1]);
	expectNear(Transform(Vector4(1, 0.5f, 4, 0), aboutZ(float(M_PI) / 2.0f)), posed[2]);

	AlignedArray<Transform> poseLocals;
	computePoseLocalTransforms(skeleton, &pose, poseLocals);
	// The pose offset is included here, but again not the parent's length: z is 1, not 3.
	expectNear(Transform(Vector4(0, 0, 1, 0), Quaternion::identity()), poseLocals[1]);

	// An empty pose gives the rest transforms.
	Pose empty;
	AlignedArray<Transform> unposed;
	computePoseTransforms(skeleton, &empty, unposed);
	for (uint32_t i = 0; i < 3; ++i)
		expectNear(rest[i], unposed[i]);
}

TEST(AnimationPoseTest, OneRootAndAChildAtItsEnd)
{
	// A turn about Z leaves +Z where it is, so the child lies 3 along Z from the root and takes
	// over its rotation.
	Ref<Skeleton> skeleton = makeSkeleton({ makeBone(L"Root", -1, Vector4(0, 1, 0, 1), 3.0f, aboutZ(0.5f)), makeBone(L"Child", 0, Vector4(0, 0, 0, 1), 1.0f) });
	AlignedArray<Transform> rest;
	computeBoneTransforms(skeleton, rest);
	expectNear(Transform(Vector4(0, 1, 0, 0), aboutZ(0.5f)), rest[0]);
	expectNear(Transform(Vector4(0, 1, 3, 0), aboutZ(0.5f)), rest[1]);
}

// A skeleton built in code may break the forest rule; the evaluation still ends.
TEST(AnimationPoseTest, CyclesAndStrayParentsInCodeEnd)
{
	// A and B are each other's parent, and C names bone 7 of 3. C is evaluated as a root, which at
	// the origin without rotation gives the identity; of the cycle, only that it ends and still
	// yields a transform per bone is checked.
	Ref<Skeleton> skeleton = makeSkeleton({ makeBone(L"A", 1, Vector4(0, 0, 0, 1), 1.0f), makeBone(L"B", 0, Vector4(0, 0, 0, 1), 1.0f),
		makeBone(L"C", 7, Vector4(0, 0, 0, 1), 1.0f) });
	AlignedArray<Transform> rest;
	computeBoneTransforms(skeleton, rest);
	ASSERT_EQ(3u, rest.size());
	expectNear(Transform(), rest[2]);
}

}
}
