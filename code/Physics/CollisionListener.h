/*
 * Lets code hear of colliding pairs through one callback that implementers must supply.
 */
#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::physics
{

struct CollisionInfo;

class CollisionListener : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void notify(const CollisionInfo& collisionInfo) = 0;
};

}
