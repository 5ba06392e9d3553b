#pragma once

#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::physics
{

class ShapeDesc;

//! A body's shape and physical settings, read from assets and shared read-only.
class BodyDesc : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	BodyDesc();

	~BodyDesc() override;

	bool serialize(ISerializer& serializer) override;

	Ref<ShapeDesc> getShape() const;

	void setShape(ShapeDesc* shape);

	//! True without a shape, else the shape's bind.
	bool bind(resource::IResourceManager* resourceManager) const;

private:
	Ref<ShapeDesc> m_shape;
};

}
