/*
 * Describes a collision shape whose surface comes from a heightfield resource.
 */
#pragma once

#include "Physics/Resources/Heightfield.h"
#include "Resource/ResourceRef.h"
#include "Physics/Desc/ShapeDesc.h"

namespace korvane::physics
{

class HeightfieldShapeDesc : public ShapeDesc
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	bool bind(resource::IResourceManager* resourceManager) override;

	const resource::ResourceRef<Heightfield>& getHeightfield() const { return m_heightfield; }
	/* Only names the resource by its guid; call bind afterwards to have the heightfield ready. */
	void setHeightfield(const Guid& guid) { m_heightfield = guid; }

private:
	resource::ResourceRef<Heightfield> m_heightfield;
};

}
