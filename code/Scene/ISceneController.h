#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::scene
{

class Scene;

//! Animates a scene; called before the scene's entities are updated.
class ISceneController : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void update(Scene* scene, float time, float deltaTime) = 0;
};

}
