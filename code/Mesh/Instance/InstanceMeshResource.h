#pragma once

#include "Mesh/IMeshResource.h"
#include "Mesh/MeshResourceShaderParts.h"

namespace korvane::mesh
{

/*! An instance mesh asset: shader and parts per world technique. Its "Data" stream holds one
 * render mesh of 16-bit indexed triangle lists with a float copy-number element (custom, index 1).
 */
class InstanceMeshResource : public IMeshResource, public MeshResourceShaderParts
{
	KORVANE_RTTI_CLASS;

public:
	using Part = MeshResourcePart;

	bool serialize(ISerializer& serializer) override;

	Ref<IMesh> createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem,
		render::MeshFactory* meshFactory) const override;
};

}
