/*
 * Draws many placements of one mesh in batches of up to MaxInstanceCount. render sorts the
 * caller's array by distance, puts one box round the whole set for the object parameters, and
 * queues the opaque parts nearest first. If other parts exist, it reverses the array and queues
 * those farthest first. The caller's array is therefore left reordered. Every block carries its
 * own instances' rotations, positions and user parameters as a vector array.
 */
#include <algorithm>
#include "Mesh/Instance/InstanceMesh.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Mesh.h"
#include "Resource/IResourceManager.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{
namespace
{

// Resolved by the first construction; the registry hands out the same handle ever after.
int32_t handleInstanceWorld()
{
	static const int32_t handle = render::getParameterHandle(L"InstanceWorld");
	return handle;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.InstanceMesh", InstanceMesh, IMesh)

InstanceMesh::InstanceMesh(const Guid& shader, render::Mesh* renderMesh, MeshParts parts)
:	m_shader(shader)
,	m_renderMesh(renderMesh)
,	m_parts(std::move(parts))
{
	handleInstanceWorld();
}

InstanceMesh::~InstanceMesh() = default;

bool InstanceMesh::bindShader(resource::IResourceManager* resourceManager)
{
	return resourceManager && resourceManager->bind(m_shader) && m_shader.validate();
}

Aabb InstanceMesh::getBoundingBox() const
{
	return m_renderMesh->getBoundingBox();
}

void InstanceMesh::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, AlignedArray<Instance>& instances)
{
	if (instances.size() == 0 || !m_shader.validate())
		return;
	auto it = m_parts.find(worldRenderView->getTechnique());
	if (it == m_parts.end())
		return;

	// Stable, so instances at equal distance keep the order in which they were collected.
	std::stable_sort(instances.begin(), instances.end(), [](const Instance& a, const Instance& b) { return a.distance < b.distance; });

	// One object for the whole set: placed at the centre of the instances' union box.
	const Aabb& meshBox = m_renderMesh->getBoundingBox();
	Aabb unionBox;
	for (const Instance& instance : instances)
	{
		const Transform transform(Vector4(instance.translation[0], instance.translation[1], instance.translation[2], 0.0f),
			Quaternion(instance.rotation[0], instance.rotation[1], instance.rotation[2], instance.rotation[3]));
		const Aabb box = meshBox.transform(transform);
		if (!box.empty())
			unionBox.grow(box);
	}
	// The direction form has w = 0, so subtracting the centre from the corners below does not
	// change their w. A union box from x = 2 to x = 10 gives the centre 6 and a local box from -4
	// to 4.
	const Vector4 center = ((unionBox.mn + unionBox.mx) * SimdScalar(0.5f)).asDirection();
	Matrix44 world = Matrix44::identity();
	world.setRow(3, center.asPoint());
	const Aabb localBox(unionBox.mn - center, unionBox.mx - center);

	const Ref<render::Shader> shader = m_shader.get();
	const auto& meshParts = m_renderMesh->getParts();

	auto queueBatches = [&](const MeshPart& part, bool opaque) {
		// The index is used directly on the part array below, so a part outside it is skipped.
		if (part.meshPart >= meshParts.size())
			return;
		const render::Primitives& primitives = meshParts[part.meshPart].primitives;
		// 45 instances make batches of 20, 20 and 5.
		for (uint32_t first = 0; first < instances.size(); first += MaxInstanceCount)
		{
			const uint32_t count = std::min<uint32_t>(MaxInstanceCount, instances.size() - first);
			Vector4 instanceWorld[MaxInstanceCount * 2];
			for (uint32_t i = 0; i < count; ++i)
			{
				const Instance& instance = instances[first + i];
				instanceWorld[i * 2] = Vector4(instance.rotation[0], instance.rotation[1], instance.rotation[2], instance.rotation[3]);
				instanceWorld[i * 2 + 1] = Vector4(instance.translation[0], instance.translation[1], instance.translation[2], instance.userParameter);
			}

			auto* block = renderContext->allocBlock<render::IndexedRenderBlock>();
			auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
			// When either allocation fails, this part's remaining batches are not drawn.
			if (!block || !programParams)
				return;
			// The batch takes the distance of its first instance: its nearest in the opaque pass,
			// its farthest after the reversal.
			block->distance = instances[first].distance;
			block->shader = shader;
			block->programParams = programParams;
			block->indexBuffer = m_renderMesh->getIndexBuffer();
			block->vertexBuffer = m_renderMesh->getVertexBuffer();
			block->primitive = primitives.type;
			block->offset = primitives.offset;
			// The part's primitive count covers one copy, and the copies must follow one another
			// in the index buffer. With 12 primitives per copy, a batch of 5 instances draws 60.
			block->count = primitives.count * int32_t(count);
			block->minIndex = primitives.minIndex;
			block->maxIndex = primitives.maxIndex;

			programParams->beginParameters(renderContext);
			programParams->setTechnique(part.shaderTechnique);
			// Only opaque blocks receive the set's world matrix and box; the others get the view's
			// parameters alone.
			if (opaque)
				worldRenderView->setObjectProgramParameters(programParams, world, world, localBox);
			else
				worldRenderView->setProgramParameters(programParams);
			programParams->setVectorArrayParameter(handleInstanceWorld(), instanceWorld, int32_t(count * 2));
			programParams->endParameters(renderContext);

			renderContext->draw(opaque ? render::RqOpaque : render::RqAlphaBlend, block);
		}
	};

	// Noted during the opaque pass, so that the array is reversed only if a part needs it.
	bool alphaNeeded = false;
	for (const MeshPart& part : it->second)
	{
		if (part.opaque)
			queueBatches(part, true);
		else
			alphaNeeded = true;
	}
	if (!alphaNeeded)
		return;

	// Blended surfaces have to be drawn over what lies behind them, so the farthest instance goes
	// first.
	std::reverse(instances.begin(), instances.end());
	for (const MeshPart& part : it->second)
	{
		if (!part.opaque)
			queueBatches(part, false);
	}
}

}
