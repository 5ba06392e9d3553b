#pragma once

#include <utility>
#include <vector>
#include "Mesh/MeshResourcePart.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Resource/Mesh.h"

namespace korvane::mesh
{

/*! Queues one render block per part: the render mesh's index buffer, the given vertex buffer and
 * the part's primitives, drawn with the part's technique. BlockType is a SimpleRenderBlock or a
 * kind derived from it, which setUpBlock fills beyond those; writeParameters fills the open
 * parameter list after the technique. A part beyond the render mesh's part table is skipped; a
 * frame heap that runs out ends the queueing.
 */
template <typename BlockType, typename SetUpBlock, typename WriteParameters>
void queuePartBlocksOf(render::RenderContext* renderContext, render::Shader* shader, const render::Mesh* renderMesh,
	render::VertexBuffer* vertexBuffer, const std::vector<MeshPart>& parts, float distance, SetUpBlock&& setUpBlock,
	WriteParameters&& writeParameters)
{
	const auto& meshParts = renderMesh->getParts();
	for (const MeshPart& part : parts)
	{
		if (part.meshPart >= meshParts.size())
			continue;

		auto* block = renderContext->allocBlock<BlockType>();
		auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
		if (!block || !programParams)
			return;

		block->distance = distance;
		block->shader = shader;
		block->programParams = programParams;
		block->indexBuffer = renderMesh->getIndexBuffer();
		block->vertexBuffer = vertexBuffer;
		block->primitives = &meshParts[part.meshPart].primitives;
		setUpBlock(block);

		programParams->beginParameters(renderContext);
		programParams->setTechnique(part.shaderTechnique);
		writeParameters(programParams);
		programParams->endParameters(renderContext);

		renderContext->draw(part.opaque ? render::RqOpaque : render::RqAlphaBlend, block);
	}
}

//! queuePartBlocksOf with plain simple render blocks.
template <typename WriteParameters>
void queuePartBlocks(render::RenderContext* renderContext, render::Shader* shader, const render::Mesh* renderMesh,
	render::VertexBuffer* vertexBuffer, const std::vector<MeshPart>& parts, float distance, WriteParameters&& writeParameters)
{
	queuePartBlocksOf<render::SimpleRenderBlock>(renderContext, shader, renderMesh, vertexBuffer, parts, distance,
		[](render::SimpleRenderBlock*) {}, std::forward<WriteParameters>(writeParameters));
}

}
