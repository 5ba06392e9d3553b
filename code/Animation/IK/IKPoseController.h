#pragma once

#include <cstdint>
#include <vector>
#include "Animation/IPoseController.h"
#include "Core/Ref.h"

namespace korvane::physics
{
class Body;
class PhysicsManager;
}

namespace korvane::animation
{

/*! Relaxes a starting pose as a chain of rigid sticks, one per bone, whose joint points are shared
 * between a bone's start and its parent's end. Each pass shortens a stick that would pass through
 * scenery to the contact (a swept sphere of the bone's radius), restores its length by moving both
 * ends half the error, and keeps limited bones inside their cone around the direction their rest
 * orientation gives them under their parent. Points live in the entity's model space; only the
 * scenery query works in world space.
 *
 * A stick whose ends meet (a bone of no length, or one folded onto its start) has no direction: it
 * keeps its ends and its bone keeps its rotation, so such chains come back unchanged. Cosines are
 * clamped to [−1, 1] before their angle is taken.
 */
class IKPoseController : public IPoseController
{
	KORVANE_RTTI_CLASS;

public:
	//! Passes beyond this are not run: the count comes from data.
	static constexpr uint32_t MaxSolverIterations = 1000;

	IKPoseController(physics::PhysicsManager* physicsManager, IPoseController* neutralPoseController, uint32_t solverIterations);

	~IKPoseController() override;

	void destroy() override;

	void setTransform(const Transform& transform) override;

	void evaluate(
		float deltaTime,
		const Transform& worldTransform,
		const Skeleton* skeleton,
		const AlignedArray<Transform>& boneTransforms,
		AlignedArray<Transform>& poseTransforms,
		bool& updateController
	) override;

	void estimateVelocities(const Skeleton* skeleton, AlignedArray<BoneVelocity>& velocities) override;

	IPoseController* getNeutralPoseController() const { return m_neutralPoseController; }

private:
	Ref<physics::PhysicsManager> m_physicsManager;
	Ref<IPoseController> m_neutralPoseController;
	uint32_t m_solverIterations;
	Ref<physics::Body> m_ignoreBody;

	// Working data of one evaluation, kept for its storage.
	AlignedArray<Vector4> m_points;
	std::vector<uint32_t> m_startPoints;
	std::vector<uint32_t> m_endPoints;
	AlignedArray<Transform> m_localTransforms;
};

}
