#pragma once

#include <map>
#include <string>
#include "Mesh/IMeshResource.h"
#include "Mesh/MeshResourceShaderParts.h"

namespace korvane::mesh
{

/*! A blend mesh asset: shader, parts per world technique and the names of the blend targets. Its
 * "Data" stream holds a mesh count and that many render meshes: the base, then the targets.
 */
class BlendMeshResource : public IMeshResource, public MeshResourceShaderParts
{
	KORVANE_RTTI_CLASS;

public:
	using Part = MeshResourcePart;

	bool serialize(ISerializer& serializer) override;

	Ref<IMesh> createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem,
		render::MeshFactory* meshFactory) const override;

	std::map<std::wstring, int32_t>& getTargetMap() { return m_targetMap; }

	const std::map<std::wstring, int32_t>& getTargetMap() const { return m_targetMap; }

private:
	std::map<std::wstring, int32_t> m_targetMap;
};

}
