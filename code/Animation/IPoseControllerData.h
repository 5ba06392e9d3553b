#pragma once

#include "Core/Math/Transform.h"
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::physics
{
class PhysicsManager;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::animation
{

class IPoseController;
class Skeleton;

//! The stored description of a pose controller; shared read-only by every entity made from it.
class IPoseControllerData : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! A new controller for the skeleton placed at the world transform, or null.
	virtual Ref<IPoseController> createInstance(
		resource::IResourceManager* resourceManager,
		physics::PhysicsManager* physicsManager,
		const Skeleton* skeleton,
		const Transform& worldTransform
	) const = 0;
};

}
