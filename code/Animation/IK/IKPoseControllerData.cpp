/*
 * Stores and builds the pose controller that relaxes another controller's pose. Serialization
 * reads or writes an optional inner description and an iteration count. Creation works inside out:
 * the inner controller is made first, then handed to the new outer one.
 */
#include "Animation/IK/IKPoseController.h"
#include "Animation/IK/IKPoseControllerData.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.animation.IKPoseControllerData", 0, IKPoseControllerData, IPoseControllerData)

bool IKPoseControllerData::serialize(ISerializer& serializer)
{
	if (!(serializer >> ObjectRefMember<IPoseControllerData>(L"neutralPoseController", m_neutralPoseController)))
		return false;
	return serializer >> Member<uint32_t>(L"solverIterations", m_solverIterations);
}

Ref<IPoseController> IKPoseControllerData::createInstance(
	resource::IResourceManager* resourceManager,
	physics::PhysicsManager* physicsManager,
	const Skeleton* skeleton,
	const Transform& worldTransform
) const
{
	Ref<IPoseController> neutralPoseController;
	if (m_neutralPoseController)
	{
		neutralPoseController = m_neutralPoseController->createInstance(resourceManager, physicsManager, skeleton, worldTransform);
		// An inner description that yields no controller fails the whole creation. Going on with
		// null would look the same as having no inner description at all.
		if (!neutralPoseController)
			return nullptr;
	}
	return new IKPoseController(physicsManager, neutralPoseController, m_solverIterations);
}

}
