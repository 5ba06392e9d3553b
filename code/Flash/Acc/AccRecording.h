#pragma once

#include <cstdint>
#include "Core/Math/Matrix33.h"
#include "Core/Math/Matrix44.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Resource/Shader.h"

// Private to the accelerated renderer: recording into a render context's frame arena, where
// every allocation may fail once the arena is full. A failed step answers null or false and the
// caller stops recording the frame.
namespace korvane::flash::acc
{

//! Shader parameter handles of the renderer's shaders, resolved on first use.
struct ParameterHandles
{
	int32_t frameSize;
	int32_t viewSize;
	int32_t viewOffset;
	int32_t transform;
	int32_t cxFormMul;
	int32_t cxFormAdd;
	int32_t texture;
	int32_t textureOffset;
	int32_t textureMatrix;
};

const ParameterHandles& parameterHandles();

//! An open parameter list in the context's arena; null when the list itself does not fit.
inline render::ProgramParameters* beginParameters(render::RenderContext* context)
{
	render::ProgramParameters* parameters = context->allocBlock<render::ProgramParameters>();
	if (parameters)
		parameters->beginParameters(context);
	return parameters;
}

//! Closes the list; false when a record did not fit (the list is then empty).
inline bool endParameters(render::RenderContext* context, render::ProgramParameters* parameters)
{
	parameters->endParameters(context);
	return !parameters->isOverflowed();
}

//! The movie's 3 × 3 matrix in the upper-left block, acting on columns (x, y, 1, 1).
inline Matrix44 toMatrix44(const Matrix33& m)
{
	return Matrix44(Vector4(m[0], m[1], m[2], 0.0f), Vector4(m[3], m[4], m[5], 0.0f), Vector4(m[6], m[7], m[8], 0.0f),
		Vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

/*! Sets, straight on the shader, what a draw into a glyph atlas cell needs: the box (minimum x,
 * minimum y, maximum x, maximum y) through the matrix mapped onto the cell at the view offset,
 * colours multiplied by cxFormMul, no mask. For the thread that renders, which fills the cells.
 */
inline void setCellParameters(render::Shader* shader, const Matrix33& transform, const Vector4& box, const Vector4& viewOffset,
	const Vector4& cxFormMul)
{
	const ParameterHandles& h = parameterHandles();
	shader->setMatrixParameter(h.transform, toMatrix44(transform));
	shader->setVectorParameter(h.frameSize, box);
	shader->setVectorParameter(h.viewSize, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	shader->setVectorParameter(h.viewOffset, viewOffset);
	shader->setVectorParameter(h.cxFormMul, cxFormMul);
	shader->setVectorParameter(h.cxFormAdd, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	shader->setStencilReference(0);
}

}
