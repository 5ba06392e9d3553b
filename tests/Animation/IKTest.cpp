#include <cmath>
#include "Animation/IK/IKPoseController.h"
#include "Animation/IK/IKPoseControllerData.h"
#include "Animation/SkeletonUtils.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/RoundTrip.h"
#include "Physics/Body.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"

namespace korvane::animation::test
{
namespace
{

//! Runs an IK controller over the inner pose (or the rest pose); the resulting pose transforms.
AlignedArray<Transform> solve(const Skeleton* skeleton, uint32_t iterations, const AlignedArray<Transform>* inner,
	physics::PhysicsManager* physicsManager = nullptr, const Transform& world = Transform())
{
	Ref<FixedPoseController> neutral = inner ? new FixedPoseController(*inner) : nullptr;
	Ref<IKPoseController> controller = new IKPoseController(physicsManager, neutral, iterations);
	AlignedArray<Transform> boneTransforms, poseTransforms;
	computeBoneTransforms(skeleton, boneTransforms);
	bool update = false;
	controller->evaluate(1.0f / 60.0f, world, skeleton, boneTransforms, poseTransforms, update);
	return poseTransforms;
}

Vector4 endOf(const Transform& t, float length)
{
	return t.getTranslation() + t.rotate(Vector4(0, 0, length, 0));
}

bool isFinite(const Transform& t)
{
	const Vector4& p = t.getTranslation();
	const Quaternion& q = t.getRotation();
	return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) && std::isfinite(q.y) &&
		std::isfinite(q.z) && std::isfinite(q.w);
}

/*! A two-bone arm (lengths 1.2 and 0.8) bent so that its tip lies at (0.9, 0, 1.3) from its root:
 * the upper arm turned about Y, the forearm turned further.
 */
AlignedArray<Transform> bentArm(float& outTipX, float& outTipZ)
{
	const Quaternion upper = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.3f);
	const Quaternion lower = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 1.1f);
	const Transform t0(Vector4(0, 0, 0, 0), upper);
	const Transform t1(endOf(t0, 1.2f), lower);
	const Vector4 tip = endOf(t1, 0.8f);
	outTipX = tip.x;
	outTipZ = tip.z;
	return transforms({ t0, t1 });
}

// A target within reach, given as the pose of the inner controller, is reached and the lengths kept.
TEST(AnimationIKTest, ReachableTargetIsReachedWithBoneLengthsKept)
{
	Ref<Skeleton> arm = makeSkeleton({ makeBone(L"Upper", -1, Vector4(0, 0, 0, 1), 1.2f), makeBone(L"Lower", 0, Vector4(0, 0, 0, 1), 0.8f) });
	float tipX = 0.0f, tipZ = 0.0f;
	const AlignedArray<Transform> start = bentArm(tipX, tipZ);
	for (uint32_t iterations : { 0u, 1u, 10u })
	{
		const AlignedArray<Transform> pose = solve(arm, iterations, &start);
		ASSERT_EQ(2u, pose.size());
		expectNear(Vector4(tipX, 0, tipZ, 0), endOf(pose[1], 0.8f), 1e-4f);
		EXPECT_NEAR(1.2f, length3(pose[1].getTranslation() - pose[0].getTranslation()), 1e-4f);
		for (uint32_t i = 0; i < 2; ++i)
			expectNear(start[i], pose[i], 1e-4f);
	}
}

// A bone whose stick is twice its length: each end moves a quarter of the stick's length per pass.
TEST(AnimationIKTest, StretchedStickIsPulledTogetherSymmetrically)
{
	Ref<Skeleton> chain = makeChain(2);
	// The child starts 1 past its parent's end: its stick runs from (0, 0, 1) to (0, 0, 3).
	const AlignedArray<Transform> start = transforms({ Transform(), translation(0, 0, 2) });
	const AlignedArray<Transform> pose = solve(chain, 1, &start);
	expectNear(Vector4(0, 0, 0, 0), pose[0].getTranslation());
	expectNear(Vector4(0, 0, 1.5f, 0), pose[1].getTranslation());
	expectNear(Vector4(0, 0, 2.5f, 0), endOf(pose[1], 1.0f));
	expectSameRotation(Quaternion::identity(), pose[1].getRotation());
}

// A target out of reach stretches the chain towards it: the sticks end up straight along the
// direction of the target, each at its own length.
TEST(AnimationIKTest, UnreachableTargetStretchesTheChainTowardsIt)
{
	Ref<Skeleton> chain = makeChain(2);
	const Vector4 direction = normalize3(Vector4(1, 0, 2, 0));
	const Quaternion along = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), std::atan2(1.0f, 2.0f));
	// The child lies along the same line, but starts 2 past its parent's end.
	const AlignedArray<Transform> start = transforms({ Transform(Vector4(), along), Transform(direction * SimdScalar(3.0f), along) });
	const AlignedArray<Transform> pose = solve(chain, 200, &start);
	const Vector4 root = pose[0].getTranslation();
	const Vector4 joint = pose[1].getTranslation();
	const Vector4 tip = endOf(pose[1], 1.0f);
	EXPECT_NEAR(1.0f, length3(joint - root), 1e-4f);
	EXPECT_NEAR(1.0f, length3(tip - joint), 1e-4f);
	expectNear(direction, normalize3(joint - root), 1e-4f);
	expectNear(direction, normalize3(tip - joint), 1e-4f);
	// Towards the target: the tip has moved out past where a chain at the root would end.
	EXPECT_GT(dot3(tip, direction), 2.0f);
}

TEST(AnimationIKTest, LimitedBoneIsPulledBackIntoItsCone)
{
	Ref<Skeleton> chain = makeChain(2);
	chain->getBone(1)->setEnableLimits(true);
	chain->getBone(1)->setConeLimit(Vector2(0.5f, 0.25f));
	// The child turned a quarter about Y: it points along +X, 90° off its reference +Z.
	const Quaternion sideways = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), float(M_PI) / 2.0f);
	const AlignedArray<Transform> start = transforms({ Transform(), Transform(Vector4(0, 0, 1, 0), sideways) });
	const AlignedArray<Transform> pose = solve(chain, 1, &start);
	const Vector4 d = endOf(pose[1], 1.0f) - pose[1].getTranslation();
	// Perpendicular part sin(limit) against 1 along the reference, length kept.
	EXPECT_NEAR(std::sin(0.5f), d.x / d.z, 1e-5f);
	EXPECT_NEAR(0.0f, d.y, 1e-6f);
	EXPECT_NEAR(1.0f, length3(d), 1e-5f);

	// Inside the cone nothing changes; a cone of 0 along the reference neither.
	const Quaternion slight = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.3f);
	const AlignedArray<Transform> inside = transforms({ Transform(), Transform(Vector4(0, 0, 1, 0), slight) });
	expectNear(inside[1], solve(chain, 1, &inside)[1], 1e-5f);
}

// Cosines that rounding pushes past 1 are never given to acos: directions near the reference with a
// cone of 0 stay finite and in place.
TEST(AnimationIKTest, NoAngleOfACosineOutsideTheUnitRange)
{
	for (float angle : { 0.0f, 1e-7f, 3e-4f, 0.7853982f, 2.0943952f })
	{
		const Vector4 axis = normalize3(Vector4(1, 1, 1, 0));
		const Quaternion orientation = Quaternion::fromAxisAngle(axis, angle);
		Ref<Skeleton> chain = makeSkeleton({ makeBone(L"A", -1, Vector4(0, 0, 0, 1), 0.7f, orientation),
			makeBone(L"B", 0, Vector4(0, 0, 0, 1), 0.3f) });
		chain->getBone(1)->setEnableLimits(true);
		chain->getBone(1)->setConeLimit(Vector2(0.0f, 0.0f));
		const AlignedArray<Transform> pose = solve(chain, 10, nullptr);
		AlignedArray<Transform> rest;
		computeBoneTransforms(chain, rest);
		for (uint32_t i = 0; i < 2; ++i)
		{
			EXPECT_TRUE(isFinite(pose[i]));
			expectNear(rest[i], pose[i], 1e-4f);
		}

		// Pointing straight back, a cosine of −1 (or just past it): the bone is turned onto its
		// reference direction, not left behind by an angle that is not a number.
		chain->getBone(1)->setConeLimit(Vector2(0.3f, 0.3f));
		const AlignedArray<Transform> back = transforms({ rest[0], Transform(rest[1].getTranslation(), orientation * aboutX(float(M_PI))) });
		const AlignedArray<Transform> turned = solve(chain, 1, &back);
		EXPECT_TRUE(isFinite(turned[1]));
		expectNear(orientation.rotate(Vector4(0, 0, 1, 0)), normalize3(endOf(turned[1], 0.3f) - turned[1].getTranslation()), 1e-4f);
	}
}

// Zero-length bones and sticks whose ends meet have no direction: the chain comes back unchanged.
TEST(AnimationIKTest, DegenerateChainsComeBackUnchanged)
{
	Ref<Skeleton> flat = makeChain(3, 0.0f);
	flat->getBone(2)->setEnableLimits(true);
	flat->getBone(2)->setConeLimit(Vector2(0.1f, 0.1f));
	const AlignedArray<Transform> start = transforms({ Transform(Vector4(), aboutZ(0.4f)), Transform(Vector4(), aboutX(0.2f)),
		Transform(Vector4(), aboutZ(-0.3f)) });
	const AlignedArray<Transform> pose = solve(flat, 10, &start);
	for (uint32_t i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(isFinite(pose[i]));
		expectNear(start[i], pose[i], 1e-6f);
	}

	// The child's stick ends where it starts (its end put back on its parent's end).
	Ref<Skeleton> chain = makeChain(2);
	const AlignedArray<Transform> folded = transforms({ Transform(), translation(0, 0, 0) });
	const AlignedArray<Transform> result = solve(chain, 10, &folded);
	for (uint32_t i = 0; i < 2; ++i)
		EXPECT_TRUE(isFinite(result[i]));
	expectNear(folded[0], result[0], 1e-6f);
	expectSameRotation(Quaternion::identity(), result[1].getRotation());
}

TEST(AnimationIKTest, ChildrenStartAtTheirParentsEnd)
{
	// The rest pose puts the child 0.5 to the side of its parent's end; the solve joins them.
	Ref<Skeleton> chain = makeSkeleton({ makeBone(L"A", -1, Vector4(0, 0, 0, 1), 1.0f), makeBone(L"B", 0, Vector4(0.5f, 0, 0, 1), 1.0f) });
	const AlignedArray<Transform> pose = solve(chain, 0, nullptr);
	expectNear(Vector4(0, 0, 1, 0), pose[1].getTranslation());
	// Its end stays where the rest pose put it: the stick now leans towards it.
	expectNear(Vector4(0.5f, 0, 2, 0), pose[1].getTranslation() + normalize3(endOf(pose[1], 1.0f) - pose[1].getTranslation()) *
		SimdScalar(length3(Vector4(0.5f, 0, 1, 0))), 1e-5f);

	// A parent that comes after its child cannot lend its end: the child starts its own chain.
	Ref<Skeleton> reversed = makeSkeleton({ makeBone(L"Child", 1, Vector4(0, 0, 0, 1), 1.0f), makeBone(L"Root", -1, Vector4(0, 0, 0, 1), 1.0f) });
	const AlignedArray<Transform> other = solve(reversed, 10, nullptr);
	ASSERT_EQ(2u, other.size());
	for (uint32_t i = 0; i < 2; ++i)
		EXPECT_TRUE(isFinite(other[i]));
}

// Scenery: the stick is shortened to the first contact of its swept sphere (in world space), then
// its length is restored from both ends.
TEST(AnimationIKTest, SticksStopAtScenery)
{
	Ref<physics::PhysicsManagerBullet> manager = new physics::PhysicsManagerBullet();
	ASSERT_TRUE(manager->create(1.0f / 60.0f));
	Ref<physics::BoxShapeDesc> shape = new physics::BoxShapeDesc();
	shape->setExtent(Vector4(2, 2, 0.5f, 0));
	Ref<physics::StaticBodyDesc> desc = new physics::StaticBodyDesc();
	desc->setShape(shape);
	Ref<physics::Body> wall = manager->createBody(desc);
	ASSERT_TRUE(wall);
	// The wall's near face lies 1.5 above the entity, which stands at (5, 0, 0).
	wall->setTransform(translation(5, 0, 2));
	wall->setEnable(true);

	Ref<Skeleton> pole = makeSkeleton({ makeBone(L"Pole", -1, Vector4(0, 0, 0, 1), 3.0f) });
	const AlignedArray<Transform> pose = solve(pole, 1, nullptr, manager, translation(5, 0, 0));
	// Contact at 1.5, then 0.75 out from each end.
	expectNear(Vector4(0, 0, -0.75f, 0), pose[0].getTranslation(), 1e-3f);
	expectNear(Vector4(0, 0, 2.25f, 0), endOf(pose[0], 3.0f), 1e-3f);

	// Without the physics manager the pole stays where it is.
	expectNear(Vector4(0, 0, 0, 0), solve(pole, 1, nullptr)[0].getTranslation());
	manager->destroy();
}

TEST(AnimationIKTest, DescriptionAndInnerController)
{
	Ref<IKPoseControllerData> data = new IKPoseControllerData();
	EXPECT_EQ(10u, data->getSolverIterations());
	data->setSolverIterations(4);
	data->setNeutralPoseController(new IKPoseControllerData());
	for (bool xml : { false, true })
	{
		Ref<IKPoseControllerData> read = korvane::test::roundTrip<IKPoseControllerData>(data, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(4u, read->getSolverIterations());
		EXPECT_TRUE(checkedCast<IKPoseControllerData>(read->getNeutralPoseController()));
	}

	Ref<Skeleton> chain = makeChain(2);
	Ref<IKPoseController> controller = checkedCast<IKPoseController>(data->createInstance(nullptr, nullptr, chain, Transform()));
	ASSERT_TRUE(controller);
	EXPECT_TRUE(checkedCast<IKPoseController>(controller->getNeutralPoseController()));
	controller->destroy();
	EXPECT_EQ(nullptr, controller->getNeutralPoseController());

	// The inner controller gives fewer transforms: the rest completes them.
	Ref<FixedPoseController> inner = new FixedPoseController(transforms({ translation(0, 0, 0) }));
	Ref<IKPoseController> withInner = new IKPoseController(nullptr, inner, 10);
	AlignedArray<Transform> boneTransforms, poseTransforms;
	computeBoneTransforms(chain, boneTransforms);
	bool update = false;
	withInner->evaluate(0.5f, Transform(), chain, boneTransforms, poseTransforms, update);
	EXPECT_EQ(1, inner->evaluations);
	EXPECT_EQ(0.5f, inner->deltaTimes[0]);
	ASSERT_EQ(2u, poseTransforms.size());
	expectNear(boneTransforms[1], poseTransforms[1], 1e-5f);
}

}
}
