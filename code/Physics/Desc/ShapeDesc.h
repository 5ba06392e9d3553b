#pragma once

#include <cstdint>
#include "Core/Math/Transform.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::physics
{

/*! A body's collision shape. The group is a bit set: two bodies collide and are reported only
 * when their groups share a bit; data stored before version 1 has no group and keeps all bits.
 */
class ShapeDesc : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! Makes the shape's resources ready; shapes without resources answer true.
	virtual bool bind(resource::IResourceManager* resourceManager);

	const Transform& getLocalTransform() const { return m_localTransform; }
	void setLocalTransform(const Transform& localTransform) { m_localTransform = localTransform; }

	uint32_t getGroup() const { return m_group; }
	void setGroup(uint32_t group) { m_group = group; }

private:
	Transform m_localTransform;
	uint32_t m_group = 0xFFFFFFFFu;
};

}
