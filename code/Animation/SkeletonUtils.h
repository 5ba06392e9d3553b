#pragma once

#include "Core/Math/SimdScalar.h"
#include "Core/Math/Transform.h"
#include "Core/Memory/AlignedArray.h"

namespace korvane::animation
{

class Pose;
class Skeleton;

/*! out = the weighted sum of four poses over every bone any of them names, in index order:
 * offsets summed, orientations summed component by component and normalised (the identity when
 * the sum has length 1e-6 or less). `out` is expected empty; a missing bone counts as its rest frame.
 */
void sumWeightedPoses(
	Pose& out,
	const Pose& pose0, const SimdScalar& weight0,
	const Pose& pose1, const SimdScalar& weight1,
	const Pose& pose2, const SimdScalar& weight2,
	const Pose& pose3, const SimdScalar& weight3
);

/*! out = poseA blended towards poseB by weight (0 to 1): offsets linearly, orientations along the
 * short arc (spherical unless the two are within 1 − cos < 0.05), not renormalised.
 */
void blendPoses(const Pose& poseA, const Pose& poseB, const SimdScalar& weight, Pose& out);

//! One bone-local transform per bone: rest position and orientation.
void computeBoneLocalTransforms(const Skeleton* skeleton, AlignedArray<Transform>& out);

//! One bone-local transform per bone, the pose's offset and orientation applied to the rest frame (a null pose: the rest frames).
void computePoseLocalTransforms(const Skeleton* skeleton, const Pose* pose, AlignedArray<Transform>& out);

//! Model-space rest transforms: each bone's origin at the end of its parent bone.
void computeBoneTransforms(const Skeleton* skeleton, AlignedArray<Transform>& out);

//! Model-space transforms of the posed skeleton.
void computePoseTransforms(const Skeleton* skeleton, const Pose* pose, AlignedArray<Transform>& out);

}
