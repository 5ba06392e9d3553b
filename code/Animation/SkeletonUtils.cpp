#include <bit>
#include <cmath>
#include "Animation/Pose.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonUtils.h"

namespace korvane::animation
{
namespace
{

//! Calls visit(index) for every bit of the mask, lowest index first.
template <typename Visit>
void forEachIndex(const uint32_t mask[8], Visit&& visit)
{
	for (uint32_t word = 0; word < 8; ++word)
	{
		for (uint32_t bits = mask[word]; bits != 0; bits &= bits - 1)
			visit(word * 32 + uint32_t(std::countr_zero(bits)));
	}
}

Vector4 toVector(const Quaternion& q)
{
	return Vector4(q.x, q.y, q.z, q.w);
}

Quaternion toQuaternion(const Vector4& v)
{
	return Quaternion(v.x, v.y, v.z, v.w);
}

void offsetAndOrientation(const Pose& pose, uint32_t index, Vector4& outOffset, Vector4& outOrientation)
{
	if (const Pose::Entry* entry = pose.getEntry(index))
	{
		outOffset = entry->offset;
		outOrientation = toVector(entry->orientation);
	}
	else
	{
		outOffset = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
		outOrientation = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	}
}

/*! The model-space transforms from the bone-local ones: each bone's origin at the end of its parent,
 * T = (local(p) ∘ translate(0, 0, length(p))) ∘ … ∘ local(i) up the chain of parents. A parent that
 * comes before its child has its own result already, so the child needs one composition; any other
 * bone walks its chain. A parent past the bones ends the chain, and a walk stops after as many steps
 * as there are bones, so a skeleton built in code with a cycle of parents cannot hang it.
 */
void toModelSpace(const Skeleton* skeleton, AlignedArray<Transform>& inOut)
{
	const uint32_t count = skeleton->getBoneCount();
	const RefArray<Bone>& bones = skeleton->getBones();

	// Where each bone's children start, in the bone's parent space. Scratch per thread, so that
	// evaluating every frame allocates nothing.
	thread_local AlignedArray<Transform> ends;
	ends.resize(0);
	ends.resize(count);
	for (uint32_t i = 0; i < count; ++i)
	{
		const Transform& local = inOut[i];
		const float length = bones[i]->getLength().get();
		ends[i] = Transform(local.getTranslation() + local.rotate(Vector4(0.0f, 0.0f, length, 0.0f)), local.getRotation());
	}

	// The same in model space, for the bones done so far.
	thread_local AlignedArray<Transform> modelEnds;
	modelEnds.resize(0);
	modelEnds.resize(count);

	for (uint32_t i = 0; i < count; ++i)
	{
		const int32_t parent = bones[i]->getParent();
		const Transform local = inOut[i];
		Transform t = local;
		if (parent >= 0 && uint32_t(parent) < i)
			t = modelEnds[uint32_t(parent)] * local;
		else
		{
			int32_t at = parent;
			for (uint32_t steps = 0; at >= 0 && uint32_t(at) < count && steps < count; ++steps)
			{
				t = ends[uint32_t(at)] * t;
				at = bones[uint32_t(at)]->getParent();
			}
		}
		inOut[i] = t;
		modelEnds[i] = t * Transform(Vector4(0.0f, 0.0f, bones[i]->getLength().get(), 0.0f), Quaternion::identity());
	}
}

}

void sumWeightedPoses(
	Pose& out,
	const Pose& pose0, const SimdScalar& weight0,
	const Pose& pose1, const SimdScalar& weight1,
	const Pose& pose2, const SimdScalar& weight2,
	const Pose& pose3, const SimdScalar& weight3
)
{
	uint32_t mask[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
	pose0.getIndexMask(mask);
	pose1.getIndexMask(mask);
	pose2.getIndexMask(mask);
	pose3.getIndexMask(mask);

	forEachIndex(mask, [&](uint32_t index) {
		Vector4 o0, o1, o2, o3, q0, q1, q2, q3;
		offsetAndOrientation(pose0, index, o0, q0);
		offsetAndOrientation(pose1, index, o1, q1);
		offsetAndOrientation(pose2, index, o2, q2);
		offsetAndOrientation(pose3, index, o3, q3);

		const Vector4 offset = o0 * weight0 + o1 * weight1 + o2 * weight2 + o3 * weight3;
		const Vector4 q = q0 * weight0 + q1 * weight1 + q2 * weight2 + q3 * weight3;
		const float length = length4(q);
		const Quaternion orientation = length > 1e-6f ? toQuaternion(q / SimdScalar(length)) : Quaternion::identity();
		out.setBone(index, offset, orientation);
	});
}

void blendPoses(const Pose& poseA, const Pose& poseB, const SimdScalar& weight, Pose& out)
{
	uint32_t mask[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
	poseA.getIndexMask(mask);
	poseB.getIndexMask(mask);

	const float w = weight.get();
	forEachIndex(mask, [&](uint32_t index) {
		Vector4 offsetA, offsetB, qA, qB;
		offsetAndOrientation(poseA, index, offsetA, qA);
		offsetAndOrientation(poseB, index, offsetB, qB);

		const Vector4 offset = offsetA * SimdScalar(1.0f - w) + offsetB * SimdScalar(w);

		// q and −q are one rotation: blend along the short arc.
		float d = dot4(qA, qB);
		if (d < 0.0f)
		{
			qA = -qA;
			d = -d;
		}
		float weightA = 1.0f - w;
		float weightB = w;
		if (1.0f - d >= 0.05f)
		{
			const float theta = std::acos(std::min(d, 1.0f));
			const float sinTheta = std::sin(theta);
			weightA = std::sin((1.0f - w) * theta) / sinTheta;
			weightB = std::sin(w * theta) / sinTheta;
		}
		out.setBone(index, offset, toQuaternion(qA * SimdScalar(weightA) + qB * SimdScalar(weightB)));
	});
}

void computeBoneLocalTransforms(const Skeleton* skeleton, AlignedArray<Transform>& out)
{
	const uint32_t count = skeleton->getBoneCount();
	out.resize(count);
	for (uint32_t i = 0; i < count; ++i)
	{
		const Bone* bone = skeleton->getBones()[i];
		out[i] = Transform(bone->getPosition(), bone->getOrientation());
	}
}

void computePoseLocalTransforms(const Skeleton* skeleton, const Pose* pose, AlignedArray<Transform>& out)
{
	const uint32_t count = skeleton->getBoneCount();
	out.resize(count);
	for (uint32_t i = 0; i < count; ++i)
	{
		const Bone* bone = skeleton->getBones()[i];
		const Pose::Entry* entry = pose ? pose->getEntry(i) : nullptr;
		if (entry)
			out[i] = Transform(bone->getPosition() + entry->offset, bone->getOrientation() * entry->orientation);
		else
			out[i] = Transform(bone->getPosition(), bone->getOrientation());
	}
}

void computeBoneTransforms(const Skeleton* skeleton, AlignedArray<Transform>& out)
{
	computeBoneLocalTransforms(skeleton, out);
	toModelSpace(skeleton, out);
}

void computePoseTransforms(const Skeleton* skeleton, const Pose* pose, AlignedArray<Transform>& out)
{
	computePoseLocalTransforms(skeleton, pose, out);
	toModelSpace(skeleton, out);
}

}
