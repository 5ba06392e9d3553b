/*
 * Implements what body descriptions share: holding a shape, serializing it and passing resource
 * binding on to it.
 */
#include "Core/Serialization/ObjectRefMember.h"
#include "Physics/Desc/BodyDesc.h"
#include "Physics/Desc/ShapeDesc.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.BodyDesc", BodyDesc, ISerializable)

BodyDesc::BodyDesc() = default;

// Defined here, where ShapeDesc is complete, because the header only forward declares the type
// m_shape refers to.
BodyDesc::~BodyDesc() = default;

bool BodyDesc::serialize(ISerializer& serializer)
{
	return serializer >> ObjectRefMember<ShapeDesc>(L"shape", m_shape);
}

Ref<ShapeDesc> BodyDesc::getShape() const
{
	return m_shape;
}

void BodyDesc::setShape(ShapeDesc* shape)
{
	m_shape = shape;
}

bool BodyDesc::bind(resource::IResourceManager* resourceManager) const
{
	return m_shape ? m_shape->bind(resourceManager) : true;
}

}
