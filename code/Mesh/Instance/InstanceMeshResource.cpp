/*
 * Builds a mesh that can draw many instances in one call by writing the stored vertices and
 * indices Copies times over into new buffers. createMesh reads the source into system memory, lets
 * checkSource and the part range check refuse what the copying cannot handle, sizes the buffers,
 * then fills them under locks. Each vertex copy carries its copy number, and a part's indices lie
 * copy after copy, so the first n copies of a part are one unbroken run. The mesh is returned only
 * once its shader is bound.
 */
#include <cstring>
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Mesh/Instance/InstanceMesh.h"
#include "Mesh/Instance/InstanceMeshResource.h"
#include "Render/IndexBuffer.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshFactory.h"
#include "Render/Resource/MeshReader.h"
#include "Render/Resource/SystemMeshFactory.h"
#include "Render/VertexBuffer.h"
#include "Resource/IResourceManager.h"

namespace korvane::mesh
{
namespace
{

// The source's vertices and indices, locked for reading while the copies are written.
struct SourceLock
{
	// Both buffers must exist here; checkSource has refused a source that lacks either.
	explicit SourceLock(render::Mesh* source)
	:	source(source)
	,	vertices(source->getVertexBuffer()->lock())
	,	indices(source->getIndexBuffer()->lock())
	{
	}

	// Releases the source on every way out of createMesh after the lock, and skips a buffer whose
	// lock returned null.
	~SourceLock()
	{
		if (vertices)
			source->getVertexBuffer()->unlock();
		if (indices)
			source->getIndexBuffer()->unlock();
	}

	// A copied lock would unlock the same buffers a second time.
	SourceLock(const SourceLock&) = delete;
	SourceLock& operator=(const SourceLock&) = delete;

	render::Mesh* source;
	void* vertices;
	void* indices;
};

// The replicated buffers' sizes must fit the 32-bit sizes the render system takes.
constexpr uint64_t MaxBufferSize = 0xFFFFFFFFu;

// Each accepted layout begins with a float, which is the one component createMesh overwrites with
// the copy number.
bool isFloatType(render::DataType type)
{
	return type == render::DtFloat1 || type == render::DtFloat2 || type == render::DtFloat3 || type == render::DtFloat4;
}

// What the replication relies on: a vertex layout with a float copy number, 16-bit indexed
// triangle lists, and parts whose indices lie inside the index buffer.
const wchar_t* checkSource(const render::Mesh* source)
{
	const render::VertexElements& elements = source->getVertexElements();
	// createMesh divides by the vertex size, so a size of zero has to stop here.
	if (render::getVertexSize(elements) == 0 || !source->getVertexBuffer())
		return L"mesh has no vertices";
	auto copyElement = render::findVertexElement(elements, render::DuCustom, 1);
	if (copyElement == elements.end() || !isFloatType(copyElement->type))
		return L"mesh has no float copy-number element";
	const render::IndexBuffer* indexBuffer = source->getIndexBuffer();
	if (!indexBuffer || indexBuffer->getIndexType() != render::ItUInt16)
		return L"mesh must have 16-bit indices";
	const uint64_t indexCount = indexBuffer->getBufferSize() / 2;
	for (const render::Mesh::Part& part : source->getParts())
	{
		const render::Primitives& primitives = part.primitives;
		// Offset and count are signed; with negatives refused, the unsigned casts below keep their
		// values.
		if (primitives.type != render::PtTriangles || !primitives.indexed || primitives.offset < 0 || primitives.count < 0)
			return L"parts must be indexed triangle lists";
		// Offset counts indices, count counts triangles. With 36 indices, offset 30 and count 2
		// end at 36 and pass, while count 3 ends at 39 and fails.
		if (uint64_t(primitives.offset) + uint64_t(primitives.count) * 3 > indexCount)
			return L"part indices out of range";
	}
	return nullptr;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.mesh.InstanceMeshResource", 2, InstanceMeshResource, IMeshResource)

bool InstanceMeshResource::serialize(ISerializer& serializer)
{
	return serializeShaderParts(serializer);
}

Ref<IMesh> InstanceMeshResource::createMesh(IStream* dataStream, resource::IResourceManager* resourceManager, render::IRenderSystem*,
	render::MeshFactory* meshFactory) const
{
	Ref<render::SystemMeshFactory> systemMeshFactory = new render::SystemMeshFactory();
	Ref<render::Mesh> source = render::MeshReader(systemMeshFactory).read(dataStream);
	if (!source)
	{
		log::error << L"Instance mesh create failed; unable to read mesh" << Endl;
		return nullptr;
	}
	if (const wchar_t* reason = checkSource(source))
	{
		log::error << L"Instance mesh create failed; " << reason << Endl;
		return nullptr;
	}

	// Everything is checked before the replicated buffers are made.
	MeshParts meshParts = buildMeshParts(m_parts);
	// Checking against the source is enough, because the replicated mesh keeps the same number of
	// parts in the same order.
	if (!meshPartsInRange(meshParts, uint32_t(source->getParts().size())))
	{
		log::error << L"Instance mesh create failed; part index out of range" << Endl;
		return nullptr;
	}

	constexpr uint32_t Copies = InstanceMesh::MaxInstanceCount;
	const render::VertexElements& elements = source->getVertexElements();
	const uint32_t vertexSize = render::getVertexSize(elements);
	const uint32_t sourceVertexBufferSize = source->getVertexBuffer()->getBufferSize();
	const uint32_t vertexCount = sourceVertexBufferSize / vertexSize;
	const uint32_t copyOffset = render::findVertexElement(elements, render::DuCustom, 1)->offset;

	// 65535 replicated vertices are numbered 0 to 65534, which 16 bits hold; one vertex more
	// switches the whole index buffer to 32 bits.
	const bool wideIndices = uint64_t(vertexCount) * Copies > 65535;
	uint64_t indexCount = 0;
	for (const render::Mesh::Part& part : source->getParts())
		indexCount += uint64_t(part.primitives.count) * 3 * Copies;
	// The sums are done in 64 bits, so the 32-bit products passed to createMesh below cannot wrap.
	// For example, 1073741824 wide indices need 4294967296 bytes, one more than the limit.
	if (uint64_t(sourceVertexBufferSize) * Copies > MaxBufferSize || indexCount * (wideIndices ? 4 : 2) > MaxBufferSize)
	{
		log::error << L"Instance mesh create failed; mesh too large to replicate" << Endl;
		return nullptr;
	}

	Ref<render::Mesh> renderMesh = meshFactory->createMesh(elements, sourceVertexBufferSize * Copies,
		wideIndices ? render::ItUInt32 : render::ItUInt16, uint32_t(indexCount) * (wideIndices ? 4 : 2));
	if (!renderMesh)
	{
		log::error << L"Instance mesh create failed; unable to create render mesh" << Endl;
		return nullptr;
	}

	// The source is in system memory, so its buffers lock without a device.
	SourceLock sourceLock(source);
	const auto* sourceVertices = static_cast<const uint8_t*>(sourceLock.vertices);
	const auto* sourceIndices = static_cast<const uint16_t*>(sourceLock.indices);
	auto* vertices = renderMesh->getVertexBuffer() ? static_cast<uint8_t*>(renderMesh->getVertexBuffer()->lock()) : nullptr;
	if (!sourceVertices || !sourceIndices || !vertices)
	{
		// SourceLock unlocks the source by itself, but this lock has no guard and must be undone
		// by hand.
		if (vertices)
			renderMesh->getVertexBuffer()->unlock();
		log::error << L"Instance mesh create failed; unable to create render mesh" << Endl;
		return nullptr;
	}
	for (uint32_t c = 0; c < Copies; ++c)
	{
		uint8_t* copy = vertices + size_t(c) * sourceVertexBufferSize;
		std::memcpy(copy, sourceVertices, sourceVertexBufferSize);
		const float copyNumber = float(c);
		// The copy number replaces whatever the source stored in that element; memcpy works even
		// where the offset is not aligned for a float.
		for (uint32_t v = 0; v < vertexCount; ++v)
			std::memcpy(copy + size_t(v) * vertexSize + copyOffset, &copyNumber, sizeof(float));
	}
	renderMesh->getVertexBuffer()->unlock();

	std::vector<render::Mesh::Part> parts;
	// With no triangles there is nothing to lock or write, and the source's part table is kept so
	// that part numbers stay valid.
	if (indexCount > 0)
	{
		void* indices = renderMesh->getIndexBuffer() ? renderMesh->getIndexBuffer()->lock() : nullptr;
		if (!indices)
		{
			log::error << L"Instance mesh create failed; unable to create render mesh" << Endl;
			return nullptr;
		}
		// Counts indices, not bytes, and runs on across the parts, so each part begins where the
		// one before it ended.
		uint32_t written = 0;
		for (const render::Mesh::Part& sourcePart : source->getParts())
		{
			render::Mesh::Part part = sourcePart;
			part.primitives.offset = int32_t(written);
			// The highest index belongs to the last copy: with 100 vertices, 4 copies and a source
			// maximum of 99, it is 99 + 300 = 399. The primitive count is left at the triangles of
			// one copy.
			part.primitives.maxIndex = sourcePart.primitives.maxIndex + int32_t(vertexCount * (Copies - 1));
			for (uint32_t c = 0; c < Copies; ++c)
			{
				for (int32_t i = 0; i < sourcePart.primitives.count * 3; ++i)
				{
					// Moves the index to its own copy's vertices: with 100 vertices, index 7
					// becomes 207 in copy 2.
					const uint32_t index = uint32_t(sourceIndices[sourcePart.primitives.offset + i]) + c * vertexCount;
					if (wideIndices)
						static_cast<uint32_t*>(indices)[written++] = index;
					else
						static_cast<uint16_t*>(indices)[written++] = uint16_t(index);
				}
			}
			parts.push_back(part);
		}
		renderMesh->getIndexBuffer()->unlock();
	}
	else
		parts = source->getParts();

	renderMesh->setParts(parts);
	renderMesh->setBoundingBox(source->getBoundingBox());

	Ref<InstanceMesh> mesh = new InstanceMesh(m_shader, renderMesh, std::move(meshParts));
	if (!mesh->bindShader(resourceManager))
		return nullptr;
	return mesh;
}

}
