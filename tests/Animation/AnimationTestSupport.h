/*
 * Helpers for the animation tests: they build bones, skeletons and poses in one expression,
 * compare rotations and transforms within a tolerance, and stand in for asset loading and pose
 * control. The object factory returns the objects a test has registered under their GUIDs. The
 * fixed controller copies out a given pose and records the calls it gets, for a test to read
 * afterwards.
 */
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Animation/Animation.h"
#include "Animation/Bone.h"
#include "Animation/IPoseController.h"
#include "Animation/Pose.h"
#include "Animation/Skeleton.h"
#include "Common/VectorChecks.h"
#include "Core/Guid.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Transform.h"
#include "Resource/IResourceFactory.h"

namespace korvane::animation::test
{

using korvane::test::expectNear;
using korvane::test::translation;

//! A bone of the given parent, rest position and length; identity orientation unless given.
inline Ref<Bone> makeBone(const std::wstring& name, int32_t parent, const Vector4& position, float length,
	const Quaternion& orientation = Quaternion::identity(), float radius = 0.0f)
{
	Ref<Bone> bone = new Bone();
	bone->setName(name);
	bone->setParent(parent);
	bone->setPosition(position);
	bone->setOrientation(orientation);
	bone->setLength(SimdScalar(length));
	bone->setRadius(SimdScalar(radius));
	return bone;
}

// A bone's index is its place in the list, and the parent indices refer to it; −1 marks a root.
inline Ref<Skeleton> makeSkeleton(std::initializer_list<Ref<Bone>> bones)
{
	Ref<Skeleton> skeleton = new Skeleton();
	for (const Ref<Bone>& bone : bones)
		skeleton->addBone(bone);
	return skeleton;
}

//! A chain of `count` bones along +Z, each `length` long, named "Bone0", "Bone1" ...
inline Ref<Skeleton> makeChain(uint32_t count, float length = 1.0f)
{
	// The first bone gets parent 0 − 1 = −1, a root, and each later one its predecessor. A rest
	// position of zero puts a bone at its parent's end, so with length 1 Bone2 starts at z = 2.
	Ref<Skeleton> skeleton = new Skeleton();
	for (uint32_t i = 0; i < count; ++i)
		skeleton->addBone(makeBone(L"Bone" + std::to_wstring(i), int32_t(i) - 1, Vector4(0, 0, 0, 1), length));
	return skeleton;
}

inline Quaternion aboutZ(float angle)
{
	return Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), angle);
}

inline Quaternion aboutX(float angle)
{
	return Quaternion::fromAxisAngle(Vector4(1, 0, 0, 0), angle);
}

// Compares component by component, so q and −q differ here although they are the same rotation;
// expectSameRotation accepts both.
inline void expectNear(const Quaternion& expected, const Quaternion& actual, float tolerance = 1e-5f)
{
	EXPECT_NEAR(expected.x, actual.x, tolerance);
	EXPECT_NEAR(expected.y, actual.y, tolerance);
	EXPECT_NEAR(expected.z, actual.z, tolerance);
	EXPECT_NEAR(expected.w, actual.w, tolerance);
}

//! The same rotation, whatever the quaternion's sign.
inline void expectSameRotation(const Quaternion& expected, const Quaternion& actual, float tolerance = 1e-5f)
{
	// For unit quaternions this is the cosine of half the angle between them, ±1 when they agree.
	// It is flat near 1: a tolerance of 1e-5 lets through about 0.009 radians.
	const float d = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
	EXPECT_NEAR(1.0f, std::fabs(d), tolerance);
}

inline void expectNear(const Transform& expected, const Transform& actual, float tolerance = 1e-5f)
{
	expectNear(expected.getTranslation(), actual.getTranslation(), tolerance);
	expectSameRotation(expected.getRotation(), actual.getRotation(), tolerance);
}

//! One bone entry per pair of index and offset, identity orientations.
inline Pose makePose(std::initializer_list<std::pair<uint32_t, Vector4>> offsets)
{
	// Bones that are not listed get no entry, and an empty list gives an empty pose.
	Pose pose;
	for (const auto& [index, offset] : offsets)
		pose.setBoneOffset(index, offset);
	return pose;
}

//! Serves objects made by the test, by GUID, for the product types given.
class ObjectFactory : public resource::IResourceFactory
{
public:
	explicit ObjectFactory(TypeSet types) : m_types(std::move(types)) {}

	TypeSet getResourceTypes() const override { return m_types; }

	// The manager may keep a product, so a test that calls replace must also reload the GUID to
	// see the new object.
	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		// An unknown GUID gives null, which tests use as a missing asset. The type asked for is
		// not checked, and the object itself is returned, not a copy.
		auto it = m_objects.find(guid);
		return it != m_objects.end() ? it->second : nullptr;
	}

	Guid add(Object* object)
	{
		Guid guid;
		EXPECT_TRUE(guid.create());
		// The map holds a reference, so a temporary passed in by the caller stays alive.
		m_objects[guid] = object;
		return guid;
	}

	void replace(const Guid& guid, Object* object) { m_objects[guid] = object; }

private:
	TypeSet m_types;
	std::map<Guid, Ref<Object>> m_objects;
};

/*! A controller that hands out fixed pose transforms and counts its evaluations; it may ask to be
 * evaluated again.
 */
class FixedPoseController : public IPoseController
{
public:
	// The pose need not match any skeleton: evaluate hands it out at whatever length it has.
	explicit FixedPoseController(AlignedArray<Transform> pose, bool keepUpdating = false)
		: m_pose(std::move(pose)), m_keepUpdating(keepUpdating)
	{
	}

	void destroy() override { ++destroyed; }

	void setTransform(const Transform& transform) override { transforms.push_back(transform); }

	void evaluate(float deltaTime, const Transform&, const Skeleton*, const AlignedArray<Transform>&, AlignedArray<Transform>& poseTransforms,
		bool& updateController) override
	{
		++evaluations;
		deltaTimes.push_back(deltaTime);
		poseTransforms = m_pose;
		// The flag is raised but not cleared, so the caller has to set it to false beforehand.
		if (m_keepUpdating)
			updateController = true;
	}

	void estimateVelocities(const Skeleton*, AlignedArray<BoneVelocity>&) override {}

	void setPose(AlignedArray<Transform> pose) { m_pose = std::move(pose); }

	// Public so that tests can read them directly; deltaTimes gains one entry per evaluation, in
	// call order.
	int evaluations = 0;
	int destroyed = 0;
	std::vector<float> deltaTimes;
	std::vector<Transform> transforms;

private:
	AlignedArray<Transform> m_pose;
	bool m_keepUpdating;
};

inline AlignedArray<Transform> transforms(std::initializer_list<Transform> items)
{
	AlignedArray<Transform> out;
	for (const Transform& t : items)
		out.push_back(t);
	return out;
}

}
