#pragma once

#include <vector>
#include "Mesh/MeshResourcePart.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Resource/Mesh.h"

namespace korvane::mesh
{

/*! Queues one simple render block per part: the render mesh's index buffer, the given vertex
 * buffer and the part's primitives, drawn with the part's technique. writeParameters fills the
 * open parameter list after the technique. A part beyond the render mesh's part table is skipped;
 * a frame heap that runs out ends the queueing.
 */
template <typename WriteParameters>
void queuePartBlocks(render::RenderContext* renderContext, render::Shader* shader, const render::Mesh* renderMesh,
	render::VertexBuffer* vertexBuffer, const std::vector<MeshPart>& parts, float distance, WriteParameters&& writeParameters)
{
	const auto& meshParts = renderMesh->getParts();
	for (const MeshPart& part : parts)
	{
		if (part.meshPart >= meshParts.size())
			continue;

		auto* block = renderContext->allocBlock<render::SimpleRenderBlock>();
		auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
		if (!block || !programParams)
			return;

		block->distance = distance;
		block->shader = shader;
		block->programParams = programParams;
		block->indexBuffer = renderMesh->getIndexBuffer();
		block->vertexBuffer = vertexBuffer;
		block->primitives = &meshParts[part.meshPart].primitives;

		programParams->beginParameters(renderContext);
		programParams->setTechnique(part.shaderTechnique);
		writeParameters(programParams);
		programParams->endParameters(renderContext);

		renderContext->draw(part.opaque ? render::RqOpaque : render::RqAlphaBlend, block);
	}
}

}
