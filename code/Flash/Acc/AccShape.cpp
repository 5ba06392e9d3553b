/*
 * Converts a shape's paths into one vertex buffer of coloured triangles and a list of batches,
 * then draws those batches in two ways. create first tessellates and triangulates all paths to
 * learn the buffer's size, then writes the vertices in path order while it opens or extends
 * batches. render records blocks into a context for later, whereas drawIntoCell sets parameters
 * and draws at once. Both choose the shader by whether the batch has a texture, and both do
 * nothing when no vertex buffer exists.
 */
#include "Flash/Acc/AccShape.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include "Flash/Acc/AccGradientCache.h"
#include "Flash/Acc/AccRecording.h"
#include "Flash/Acc/AccShaders.h"
#include "Flash/Acc/PathTesselator.h"
#include "Flash/Acc/Triangulator.h"
#include "Flash/FlashBitmap.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashShape.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/ITexture.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"
#include "Resource/IResourceManager.h"

namespace korvane::flash
{
namespace
{

// The largest vertex buffer one shape may have; a shape that would need more is not drawn.
constexpr uint64_t MaxVertexBytes = 64u * 1024u * 1024u;

// The geometry of one path, held between the counting pass and the writing pass. Keeping paths
// apart preserves their order: a path's fills, then its lines, then the next path.
struct PathRecord
{
	AlignedArray<Triangulator::Triangle> triangles;
	AlignedArray<PathTesselator::Segment> lines;
};

// How the triangles of one fill style are drawn.
struct Fill
{
	SwfColor color{ 255, 255, 255, 255 };
	Ref<render::ITexture> texture;
	Matrix33 textureMatrix;
	bool repeat = false;
};

bool bindShader(resource::IResourceManager* resourceManager, resource::ResourceRef<render::Shader>& shader, AccShaderRole role)
{
	shader = getAccShaderGuid(role);
	return resourceManager->bind(shader) && shader.validate();
}

// Fill indices count from 1. Index 0 or one past the list gives the default fill, which is white
// without a texture. A gradient or bitmap whose texture is null also ends up untextured.
Fill resolveFill(const FlashShape* shape, uint16_t index, AccGradientCache* gradientCache, const FlashMovie* movie)
{
	Fill fill;
	if (index == 0 || index > shape->getFillStyles().size())
		return fill;
	const FlashFillStyle& style = shape->getFillStyles()[index - 1];
	const AlignedArray<FlashFillStyle::ColorRecord>& records = style.getColorRecords();
	if (records.size() > 1)
	{
		fill.texture = gradientCache ? gradientCache->getGradientTexture(shape, style) : nullptr;
		// Maps the gradient's square of -16384 to 16384 onto texture coordinates 0 to 1: -16384
		// scales to -0.5 and the centring step makes it 0. Matrices act on columns, so the product
		// works from right to left, starting with the inverse that takes shape coordinates into
		// the gradient's space.
		const Matrix33 scale(1.0f / 32768.0f, 0.0f, 0.0f, 0.0f, 1.0f / 32768.0f, 0.0f, 0.0f, 0.0f, 1.0f);
		const Matrix33 centre(1.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f);
		fill.textureMatrix = centre * scale * AccShape::invert(style.getGradientMatrix());
	}
	else if (records.size() == 1)
		fill.color = records[0].color;

	// Comes after the gradient on purpose of order: a bitmap that is found replaces the texture
	// and matrix set above, while a colour from a single record stays.
	const FlashBitmap* bitmap = movie ? movie->getBitmap(style.getFillBitmap()) : nullptr;
	if (bitmap)
	{
		fill.texture = gradientCache ? gradientCache->getBitmapTexture(bitmap) : nullptr;
		// Texture coordinates are bitmap pixels divided by the size, so pixel 50 of a bitmap 200
		// wide becomes 0.25. A size of zero gives 0 instead of a division by zero.
		const float sx = bitmap->getWidth() > 0 ? 1.0f / float(bitmap->getWidth()) : 0.0f;
		const float sy = bitmap->getHeight() > 0 ? 1.0f / float(bitmap->getHeight()) : 0.0f;
		fill.textureMatrix = Matrix33(sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, 1.0f) * AccShape::invert(style.getFillBitmapMatrix());
		fill.repeat = style.isFillBitmapRepeating();
	}
	return fill;
}

void widen(SwfRect& bounds, const Vector2& v)
{
	bounds.xmin = std::min(bounds.xmin, v.x);
	bounds.ymin = std::min(bounds.ymin, v.y);
	bounds.xmax = std::max(bounds.xmax, v.x);
	bounds.ymax = std::max(bounds.ymax, v.y);
}

AccShape::Vertex vertex(const Vector2& v, const SwfColor& c)
{
	return AccShape::Vertex{ v.x, v.y, { c.red, c.green, c.blue, c.alpha } };
}

// The texture matrix as the textured shaders take it: the 3 × 3 block acting on columns, and in
// the fourth row a 1 under the third column when the texture repeats (w = 1 for every point).
Matrix44 textureMatrix44(const AccShape::Batch& batch)
{
	const Matrix33& m = batch.textureMatrix;
	return Matrix44(Vector4(m[0], m[1], m[2], 0.0f), Vector4(m[3], m[4], m[5], 0.0f), Vector4(m[6], m[7], m[8], 0.0f),
		Vector4(0.0f, 0.0f, batch.repeat ? 1.0f : 0.0f, 0.0f));
}

}

// Divides the transposed cofactors by the determinant; c00, c01 and c02 serve both for the
// determinant and as the first column of the result. A scale by 2 in x and y has c00 = 2 and
// determinant 4, which gives 0.5 at the top left.
Matrix33 AccShape::invert(const Matrix33& m)
{
	const float c00 = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
	const float c01 = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
	const float c02 = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
	float determinant = m(0, 0) * c00 + m(0, 1) * c01 + m(0, 2) * c02;
	if (determinant == 0.0f)
		determinant = 1.0f;
	const float f = 1.0f / determinant;
	return Matrix33(
		c00 * f, (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) * f, (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * f,
		c01 * f, (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * f, (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) * f,
		c02 * f, (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * f, (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * f);
}

bool AccShape::create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, AccGradientCache* gradientCache,
	const FlashMovie* movie, const FlashShape* shape)
{
	if (!resourceManager || !renderSystem || !shape)
		return false;
	if (!bindShader(resourceManager, m_solid, AsSolid) || !bindShader(resourceManager, m_textured, AsTextured) ||
		!bindShader(resourceManager, m_solidMasked, AsSolidMasked) || !bindShader(resourceManager, m_texturedMasked, AsTexturedMasked) ||
		!bindShader(resourceManager, m_maskIncrement, AsMaskIncrement) || !bindShader(resourceManager, m_maskDecrement, AsMaskDecrement))
		return false;

	// Starts inside out, so that the first vertex passed to widen sets both ends. A shape without
	// geometry keeps these values.
	m_bounds = SwfRect{ FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX };
	m_batches.clear();

	// One bound on the triangulation work of the whole shape.
	Triangulator triangulator;
	PathTesselator tesselator;
	std::vector<PathRecord> records(shape->getPaths().size());
	uint64_t primitives = 0;
	for (size_t i = 0; i < records.size(); ++i)
	{
		AlignedArray<PathTesselator::Segment> segments;
		tesselator.tesselate(shape->getPaths()[i], segments);
		triangulator.triangulate(segments, records[i].triangles);
		for (const PathTesselator::Segment& segment : segments)
		{
			// The triangulator has already seen all segments; those with a line style are kept as
			// well, to be drawn as strokes.
			if (segment.lineStyle != 0)
				records[i].lines.push_back(segment);
		}
		// A line counts twice because it becomes a quad of two triangles. The sum must match what
		// the writing loop emits, since it sizes the buffer.
		primitives += records[i].triangles.size() + 2 * uint64_t(records[i].lines.size());
	}
	// Nothing to draw counts as success; render then finds no buffer and returns true.
	if (primitives == 0)
		return true;
	// A triangle takes 3 × 12 = 36 bytes, so the limit admits 1,864,135 of them. It also keeps the
	// size within the 32 bits it is cast to below.
	if (primitives * 3 * sizeof(Vertex) > MaxVertexBytes)
		return false;

	// The offsets must agree with Vertex: two floats fill bytes 0 to 7 and the colour starts at
	// byte 8.
	const render::VertexElements layout = { render::VertexElement(render::DuPosition, render::DtFloat2, 0),
		render::VertexElement(render::DuColor, render::DtByte4N, 8) };
	m_vertexBuffer = renderSystem->createVertexBuffer(layout, uint32_t(primitives * 3 * sizeof(Vertex)), false);
	Vertex* out = m_vertexBuffer ? static_cast<Vertex*>(m_vertexBuffer->lock()) : nullptr;
	if (!out)
	{
		m_vertexBuffer = nullptr;
		return false;
	}

	// Indexed by fill style number, with slot 0 left empty. Styles are resolved when a triangle
	// first needs them, so a style without triangles makes no texture.
	std::vector<std::optional<Fill>> fills(shape->getFillStyles().size() + 1);
	const Fill white;
	int32_t written = 0;
	// Compares with the last batch only, which keeps the drawing order. Colour does not split a
	// batch because it lives in the vertices: red, blue, gradient, red gives three batches. The
	// returned reference holds until the next call, which may grow the vector.
	auto batchFor = [&](const Fill& fill) -> Batch& {
		const bool textured = fill.texture != nullptr;
		if (m_batches.empty() || m_batches.back().texture != fill.texture ||
			(textured && (m_batches.back().textureMatrix != fill.textureMatrix || m_batches.back().repeat != fill.repeat)))
		{
			Batch batch;
			batch.texture = fill.texture;
			if (textured)
			{
				batch.textureMatrix = fill.textureMatrix;
				batch.repeat = fill.repeat;
			}
			// written is still the count before the current primitive, so the batch starts at that
			// primitive's first vertex.
			batch.firstVertex = written;
			m_batches.push_back(batch);
		}
		return m_batches.back();
	};

	for (const PathRecord& record : records)
	{
		for (const Triangulator::Triangle& triangle : record.triangles)
		{
			const uint16_t index = triangle.fillStyle;
			const Fill* fill = &white;
			if (index != 0 && index <= shape->getFillStyles().size())
			{
				if (!fills[index])
					fills[index] = resolveFill(shape, index, gradientCache, movie);
				fill = &*fills[index];
			}
			Batch& batch = batchFor(*fill);
			for (const Vector2& v : triangle.v)
			{
				*out++ = vertex(v, fill->color);
				widen(m_bounds, v);
			}
			written += 3;
			batch.triangleCount += 1;
		}
		for (const PathTesselator::Segment& line : record.lines)
		{
			SwfColor color{ 255, 255, 255, 255 };
			// A line style out of range leaves the width at 0. The quad then has no area but is
			// still written, so the vertex count matches the buffer's size.
			float width = 0.0f;
			if (line.lineStyle >= 1 && line.lineStyle <= shape->getLineStyles().size())
			{
				color = shape->getLineStyles()[line.lineStyle - 1].color;
				width = float(shape->getLineStyles()[line.lineStyle - 1].width);
			}
			// Strokes carry their colour in the vertices and use no texture, so they can join a
			// preceding run of solid fills.
			Batch& batch = batchFor(white);
			const float dx = line.v[1].x - line.v[0].x;
			const float dy = line.v[1].y - line.v[0].y;
			const float length = std::sqrt(dx * dx + dy * dy);
			// The tessellator leaves no segment without length; one whose length does not compute has no side to offset to.
			const float f = length > 0.0f && std::isfinite(length) ? width * 0.5f / length : 0.0f;
			// n is perpendicular to the line and half its width long. From (0, 0) to (100, 0) with
			// width 20, f is 0.1 and n is (0, -10), so the corners are (0, 10), (0, -10), (100,
			// -10) and (100, 10).
			const Vector2 n(dy * f, -dx * f);
			const Vector2 c0(line.v[0].x - n.x, line.v[0].y - n.y), c1(line.v[0].x + n.x, line.v[0].y + n.y);
			const Vector2 c2(line.v[1].x + n.x, line.v[1].y + n.y), c3(line.v[1].x - n.x, line.v[1].y - n.y);
			// Two triangles sharing the diagonal from c0 to c2.
			for (const Vector2& v : { c0, c1, c2, c0, c2, c3 })
				*out++ = vertex(v, color);
			// Bounds take the offset corners, so they include the stroke's width.
			for (const Vector2& v : { c0, c1, c2, c3 })
				widen(m_bounds, v);
			written += 6;
			batch.triangleCount += 2;
		}
	}
	m_vertexBuffer->unlock();
	return true;
}

bool AccShape::render(render::RenderContext* renderContext, const Matrix33& transform, const Vector4& frameSize, const Vector4& viewSize,
	const Vector4& viewOffset, const SwfCxTransform& cxform, bool maskWrite, bool maskIncrement, uint8_t maskReference) const
{
	if (!m_vertexBuffer)
		return true;

	render::Shader* untextured = nullptr;
	render::Shader* textured = nullptr;
	// Writing the mask takes precedence over testing it. No textured shader is chosen here, so the
	// batch loop passes over textured batches.
	if (maskWrite)
		untextured = maskIncrement ? m_maskIncrement.get().ptr() : m_maskDecrement.get().ptr();
	else if (maskReference != 0)
	{
		untextured = m_solidMasked.get().ptr();
		textured = m_texturedMasked.get().ptr();
	}
	else
	{
		untextured = m_solid.get().ptr();
		textured = m_textured.get().ptr();
	}
	if (!untextured && !textured)
		return true;

	const acc::ParameterHandles& h = acc::parameterHandles();
	const Matrix44 transform44 = acc::toMatrix44(transform);
	// Parameters common to the whole shape are recorded once per shader, in a block without
	// geometry, ahead of the batches. The batch blocks then add only their texture and its matrix.
	for (render::Shader* shader : { untextured, textured })
	{
		if (!shader)
			continue;
		render::ProgramParameters* parameters = acc::beginParameters(renderContext);
		if (!parameters)
			return false;
		parameters->setMatrixParameter(h.transform, transform44);
		parameters->setVectorParameter(h.frameSize, frameSize);
		parameters->setVectorParameter(h.viewSize, viewSize);
		parameters->setVectorParameter(h.viewOffset, viewOffset);
		parameters->setVectorParameter(h.cxFormMul, Vector4(cxform.redMul, cxform.greenMul, cxform.blueMul, cxform.alphaMul));
		parameters->setVectorParameter(h.cxFormAdd, Vector4(cxform.redAdd, cxform.greenAdd, cxform.blueAdd, cxform.alphaAdd));
		// Set in all three modes, so the reference also reaches the shaders that write the mask.
		parameters->setStencilReference(maskReference);
		if (!acc::endParameters(renderContext, parameters))
			return false;
		// A failed allocation ends the recording with false, which tells the caller that the arena
		// is full; a missing shader is not reported that way.
		render::NullRenderBlock* block = renderContext->allocBlock<render::NullRenderBlock>();
		if (!block)
			return false;
		block->shader = shader;
		block->programParams = parameters;
		renderContext->draw(render::RqOverlay, block);
	}

	for (const Batch& batch : m_batches)
	{
		render::Shader* shader = batch.texture ? textured : untextured;
		if (!shader)
			continue;
		render::NonIndexedRenderBlock* block = renderContext->allocBlock<render::NonIndexedRenderBlock>();
		if (!block)
			return false;
		block->shader = shader;
		block->vertexBuffer = m_vertexBuffer;
		block->primitive = render::PtTriangles;
		// The offset counts vertices while the count is in triangles, as the batch stores them.
		block->offset = batch.firstVertex;
		block->count = batch.triangleCount;
		if (batch.texture)
		{
			render::ProgramParameters* parameters = acc::beginParameters(renderContext);
			if (!parameters)
				return false;
			parameters->setTextureParameter(h.texture, batch.texture);
			parameters->setMatrixParameter(h.textureMatrix, textureMatrix44(batch));
			if (!acc::endParameters(renderContext, parameters))
				return false;
			block->programParams = parameters;
		}
		renderContext->draw(render::RqOverlay, block);
	}
	return true;
}

void AccShape::drawIntoCell(render::IRenderView* renderView, const Vector4& box, const Vector4& viewOffset) const
{
	if (!m_vertexBuffer)
		return;
	const acc::ParameterHandles& h = acc::parameterHandles();
	render::Shader* const solid = m_solid.get().ptr();
	render::Shader* const textured = m_textured.get().ptr();
	// Both shaders get the cell's parameters before the loop, since batches may alternate between
	// them. The multiplier of one and the zero addend set by the helper leave vertex colours as
	// they are.
	for (render::Shader* shader : { solid, textured })
	{
		if (shader)
			acc::setCellParameters(shader, Matrix33::identity(), box, viewOffset, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
	}
	renderView->setVertexBuffer(m_vertexBuffer);
	for (const Batch& batch : m_batches)
	{
		render::Shader* shader = batch.texture ? textured : solid;
		if (!shader)
			continue;
		if (batch.texture)
		{
			shader->setTextureParameter(h.texture, resource::ResourceRef<render::ITexture>(batch.texture.ptr()));
			shader->setMatrixParameter(h.textureMatrix, textureMatrix44(batch));
		}
		shader->draw(renderView, render::Primitives{ render::PtTriangles, false, batch.firstVertex, batch.triangleCount, 0, 0 });
	}
}

// Batches and bounds stay, along with the batches' texture references; the missing buffer is what
// stops later draws.
void AccShape::destroy()
{
	if (m_vertexBuffer)
		m_vertexBuffer->destroy();
	m_vertexBuffer = nullptr;
}

}
