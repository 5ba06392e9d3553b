#pragma once

#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane
{
class IStream;
}

namespace korvane::render
{
class IRenderSystem;
class MeshFactory;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::mesh
{

class IMesh;

//! The stored description of a mesh asset; builds the mesh from the asset's "Data" stream.
class IMeshResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! The new mesh, or null after the kind has logged why.
	virtual Ref<IMesh> createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem,
		render::MeshFactory* meshFactory) const = 0;
};

}
