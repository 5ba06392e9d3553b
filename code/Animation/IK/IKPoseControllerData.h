/*
 * Declares the stored settings from which an inverse kinematics controller is made. The inner
 * description is optional, and the same description can create several controllers because
 * creation is const and leaves it unchanged. Setters and serialization both write the two fields
 * that creation later reads.
 */
#pragma once

#include <cstdint>
#include "Animation/IPoseControllerData.h"
#include "Core/Ref.h"

namespace korvane::animation
{

//! Relaxes the pose of an inner controller (or the rest pose) as a chain of rigid sticks.
class IKPoseControllerData : public IPoseControllerData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	Ref<IPoseController> createInstance(
		resource::IResourceManager* resourceManager,
		physics::PhysicsManager* physicsManager,
		const Skeleton* skeleton,
		const Transform& worldTransform
	) const override;

	IPoseControllerData* getNeutralPoseController() const { return m_neutralPoseController; }
	void setNeutralPoseController(IPoseControllerData* neutralPoseController) { m_neutralPoseController = neutralPoseController; }

	uint32_t getSolverIterations() const { return m_solverIterations; }
	void setSolverIterations(uint32_t solverIterations) { m_solverIterations = solverIterations; }

private:
	Ref<IPoseControllerData> m_neutralPoseController;
	// Ten holds until serialization or the setter replaces it.
	uint32_t m_solverIterations = 10;
};

}
