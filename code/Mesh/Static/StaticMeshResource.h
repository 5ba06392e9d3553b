#pragma once

#include "Mesh/IMeshResource.h"
#include "Mesh/MeshResourceShaderParts.h"

namespace korvane::mesh
{

//! A static mesh asset: one shader and the parts to draw per world technique.
class StaticMeshResource : public IMeshResource, public MeshResourceShaderParts
{
	KORVANE_RTTI_CLASS;

public:
	using Part = MeshResourcePart;

	bool serialize(ISerializer& serializer) override;

	Ref<IMesh> createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem,
		render::MeshFactory* meshFactory) const override;
};

}
