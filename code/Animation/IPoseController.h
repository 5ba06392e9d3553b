#pragma once

#include "Animation/BoneVelocity.h"
#include "Core/Math/Transform.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::animation
{

class Skeleton;

/*! Produces a skeleton's pose, one model-space transform per bone, as time goes by. The animated
 * mesh entity owns its controller and destroys it with itself.
 */
class IPoseController : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Lets go of what the controller made: physics bodies and joints, inner controllers.
	virtual void destroy() = 0;

	//! The entity was moved to this world transform.
	virtual void setTransform(const Transform& transform) = 0;

	/*! Advances by deltaTime seconds and writes one model-space transform per bone into
	 * poseTransforms. boneTransforms holds the skeleton's rest transforms in model space. Setting
	 * updateController asks to be evaluated at the next update even when the entity is not drawn.
	 */
	virtual void evaluate(
		float deltaTime,
		const Transform& worldTransform,
		const Skeleton* skeleton,
		const AlignedArray<Transform>& boneTransforms,
		AlignedArray<Transform>& poseTransforms,
		bool& updateController
	) = 0;

	//! Appends one velocity per bone (or nothing when the controller cannot tell).
	virtual void estimateVelocities(const Skeleton* skeleton, AlignedArray<BoneVelocity>& velocities) = 0;
};

}
