#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Math/Aabb.h"
#include "Mesh/IMeshResource.h"

namespace korvane::mesh
{

/*! A stream mesh asset: a flip-book of whole render meshes, one per frame, stored one after the
 * other in the "Data" stream at the given offsets. All frames share the shader, the bounding box
 * and the parts, which name the render-mesh part they draw, so that frames may order their parts
 * differently.
 */
class StreamMeshResource : public IMeshResource
{
	KORVANE_RTTI_CLASS;

public:
	struct Part
	{
		std::wstring shaderTechnique;
		//! The name of the render-mesh part to draw, looked up in each frame's mesh.
		std::wstring meshPart;
		bool opaque = true;

		bool serialize(ISerializer& serializer);
	};

	//! Parts per world technique name, in name order.
	using Parts = std::map<std::wstring, std::vector<Part>>;

	//! No shader, no frames, no parts and the empty box.
	StreamMeshResource();

	//! Fails as soon as a member does.
	bool serialize(ISerializer& serializer) override;

	//! Reads no frame: frames are read when they are shown.
	Ref<IMesh> createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem,
		render::MeshFactory* meshFactory) const override;

	void setShader(const Guid& shader) { m_shader = shader; }

	const Guid& getShader() const { return m_shader; }

	std::vector<uint32_t>& getFrameOffsets() { return m_frameOffsets; }

	const std::vector<uint32_t>& getFrameOffsets() const { return m_frameOffsets; }

	void setBoundingBox(const Aabb& boundingBox) { m_boundingBox = boundingBox; }

	const Aabb& getBoundingBox() const { return m_boundingBox; }

	Parts& getParts() { return m_parts; }

	const Parts& getParts() const { return m_parts; }

private:
	Guid m_shader;
	//! Each frame's offset from the start of the "Data" stream.
	std::vector<uint32_t> m_frameOffsets;
	Aabb m_boundingBox;
	Parts m_parts;
};

}
