#pragma once

#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::world
{
class IEntityBuilder;
class IEntityManager;
}

namespace korvane::scene
{

class ISceneController;

//! The stored description of a scene controller.
class ISceneControllerData : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! Null on failure.
	virtual Ref<ISceneController> createController(world::IEntityBuilder* entityBuilder, world::IEntityManager* entityManager) const = 0;
};

}
