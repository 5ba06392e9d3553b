/*
 * Declares the base of descriptions that have a placement.
 */
#pragma once

#include "Core/Math/Transform.h"
#include "World/Entity/EntityData.h"

namespace korvane::world
{

class SpatialEntityData : public EntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	/* Virtual, so that placing a group description also carries its children along. */
	virtual void setTransform(const Transform& transform);

	virtual const Transform& getTransform() const;

protected:
	Transform m_transform;
};

}
