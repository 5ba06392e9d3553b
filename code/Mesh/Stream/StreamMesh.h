#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Core/Math/Aabb.h"
#include "Core/Math/Transform.h"
#include "Mesh/IMesh.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshReader.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"

namespace korvane
{
class IStream;
}

namespace korvane::render
{
class RenderContext;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::mesh
{

class IMeshParameterCallback;

/*! A flip-book of whole render meshes read from the asset's data stream, which the mesh keeps
 * open. Each user holds an Instance with the frame it shows; a frame is read when the shown
 * frame changes, and the one shown before stays held until the next change. Frames are read on
 * the thread that builds the frame's render blocks; instances sharing the mesh each seek before
 * they read.
 */
class StreamMesh : public IMesh
{
	KORVANE_RTTI_CLASS;

public:
	struct Part
	{
		int32_t shaderTechnique = 0;
		//! The render-mesh part's name in each frame's mesh.
		std::wstring meshPart;
		bool opaque = true;
	};

	//! Parts per world technique handle.
	using Parts = std::map<int32_t, std::vector<Part>>;

	//! What one user of the mesh shows: the frame held (-1 for none), its render mesh and the one before.
	class Instance : public Object
	{
	public:
		int32_t frame = -1;
		Ref<render::Mesh> mesh;
		Ref<render::Mesh> previousMesh;
	};

	StreamMesh(const Guid& shader, IStream* stream, render::MeshReader* meshReader, std::vector<uint32_t> frameOffsets, const Aabb& boundingBox,
		Parts parts);

	~StreamMesh() override;

	//! Binds the shader through the manager; false when there is none.
	bool bindShader(resource::IResourceManager* resourceManager);

	uint32_t getFrameCount() const { return uint32_t(m_frameOffsets.size()); }

	//! The stored box, which encloses every frame.
	Aabb getBoundingBox() const { return m_boundingBox; }

	Ref<Instance> createInstance() const;

	/*! Shows `frame` for the instance: reads it when the instance holds another one, then queues
	 * a block for each part of the view's technique that the frame's mesh has. A frame that
	 * cannot be read draws nothing and is not read again until the frame changes.
	 */
	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
		const Transform& worldTransformPrevious, Instance* instance, uint32_t frame, float distance, IMeshParameterCallback* parameterCallback);

	const Parts& getParts() const { return m_parts; }

private:
	resource::ResourceRef<render::Shader> m_shader;
	Ref<IStream> m_stream;
	Ref<render::MeshReader> m_meshReader;
	std::vector<uint32_t> m_frameOffsets;
	Aabb m_boundingBox;
	Parts m_parts;

	//! The frame's render mesh from the stream, or null after a line on the error log.
	Ref<render::Mesh> readFrame(uint32_t frame);
};

}
