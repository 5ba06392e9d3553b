/*
 * Plays a sequence of render meshes that are read from one open stream on demand. The shown frame
 * lives in the caller's Instance, so several users can show different frames of the same
 * StreamMesh. render first brings the instance to the wanted frame, then matches the technique's
 * parts by name against that frame's mesh and queues the matches. The stream and the reader are
 * shared by all instances.
 */
#include <cstdint>
#include "Core/Io/IStream.h"
#include "Core/Log/Log.h"
#include "Mesh/IMeshParameterCallback.h"
#include "Mesh/MeshPartBlocks.h"
#include "Mesh/Stream/StreamMesh.h"
#include "Resource/IResourceManager.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.StreamMesh", StreamMesh, IMesh)

StreamMesh::StreamMesh(const Guid& shader, IStream* stream, render::MeshReader* meshReader, std::vector<uint32_t> frameOffsets,
	const Aabb& boundingBox, Parts parts)
:	m_shader(shader)
,	m_stream(stream)
,	m_meshReader(meshReader)
,	m_frameOffsets(std::move(frameOffsets))
,	m_boundingBox(boundingBox)
,	m_parts(std::move(parts))
{
}

StreamMesh::~StreamMesh() = default;

bool StreamMesh::bindShader(resource::IResourceManager* resourceManager)
{
	return resourceManager && resourceManager->bind(m_shader) && m_shader.validate();
}

Ref<StreamMesh::Instance> StreamMesh::createInstance() const
{
	return new Instance();
}

void StreamMesh::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
	const Transform& worldTransformPrevious, Instance* instance, uint32_t frame, float distance, IMeshParameterCallback* parameterCallback)
{
	if (!instance || !m_shader.validate())
		return;

	// Widened to 64 bits so that the initial -1 differs from every unsigned frame number.
	if (instance->frame != int64_t(frame))
	{
		// Must precede the read: the assignment below would otherwise release the old mesh.
		instance->previousMesh = instance->mesh;
		instance->mesh = readFrame(frame);
		// Stored even when the read gave null, which keeps a bad frame from being read again on
		// each draw.
		instance->frame = int32_t(frame);
	}
	if (!instance->mesh)
		return;

	auto it = m_parts.find(worldRenderView->getTechnique());
	if (it == m_parts.end())
		return;

	// Each frame's mesh names its parts; a part the frame lacks is not drawn in it.
	const std::vector<render::Mesh::Part>& meshParts = instance->mesh->getParts();
	// Rebuilt per draw because indices depend on the frame: for parts "a" and "b", a frame storing
	// "b" first yields indices 1 and 0.
	std::vector<MeshPart> drawn;
	drawn.reserve(it->second.size());
	for (const Part& part : it->second)
	{
		for (uint32_t i = 0; i < meshParts.size(); ++i)
		{
			if (meshParts[i].name == part.meshPart)
			{
				drawn.push_back({ part.shaderTechnique, i, part.opaque });
				// The first part with the name wins, so duplicates in a frame are not drawn twice.
				break;
			}
		}
	}

	const Matrix44 world = worldTransform.toMatrix44();
	const Matrix44 worldPrevious = worldTransformPrevious.toMatrix44();
	queuePartBlocks(renderContext, m_shader.get(), instance->mesh, instance->mesh->getVertexBuffer(), drawn, distance,
		[&](render::ProgramParameters* programParams) {
			worldRenderView->setObjectProgramParameters(programParams, world, worldPrevious, m_boundingBox);
			if (parameterCallback)
				parameterCallback->setParameters(programParams);
		});
}

Ref<render::Mesh> StreamMesh::readFrame(uint32_t frame)
{
	// Offsets are absolute; a stream seeks with signed 32-bit positions and may stop at its end.
	Ref<render::Mesh> mesh;
	if (frame < m_frameOffsets.size() && m_stream)
	{
		const uint32_t offset = m_frameOffsets[frame];
		// The range test guards the cast: 2147483647 is still sought, 2147483648 is refused.
		if (offset <= uint32_t(INT32_MAX) && m_stream->seek(IStream::SeekSet, int32_t(offset)) == int32_t(offset))
			mesh = m_meshReader->read(m_stream);
	}
	if (!mesh)
		log::error << L"Stream mesh frame read failed; no mesh at frame " << int32_t(frame) << Endl;
	return mesh;
}

}
