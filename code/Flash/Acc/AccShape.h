#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Matrix33.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Flash/SwfTypes.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
class ITexture;
class RenderContext;
class Shader;
class VertexBuffer;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::flash
{

class AccGradientCache;
class FlashMovie;
class FlashShape;

/*! The GPU form of one shape character (a shape or a glyph): one static vertex buffer of every
 * filled triangle and line quad, coloured per vertex, and draw batches, one per run of
 * triangles that sample the same texture the same way. Built once by create, drawn any number
 * of times with a matrix, a colour transform and the mask state.
 */
class AccShape : public Object
{
public:
	//! Vertex of 12 bytes: position (two floats) and colour (bytes red, green, blue, alpha).
	struct Vertex
	{
		float x;
		float y;
		uint8_t color[4];
	};

	struct Batch
	{
		//! Null for an untextured batch.
		Ref<render::ITexture> texture;
		//! Shape coordinates to texture coordinates.
		Matrix33 textureMatrix;
		//! Texture coordinates wrap (a repeating bitmap fill) rather than clamp.
		bool repeat = false;
		int32_t firstVertex = 0;
		int32_t triangleCount = 0;
	};

	/*! Binds the six shaders and builds the vertex buffer and batches; false when a shader is
	 * missing or the buffer cannot be made. A shape without triangles or lines makes no buffer
	 * and keeps empty bounds.
	 */
	bool create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, AccGradientCache* gradientCache,
		const FlashMovie* movie, const FlashShape* shape);

	/*! Appends the shape's blocks to the context's overlay queue. False when the context's arena
	 * ran out on the way (what was appended before stays).
	 */
	bool render(render::RenderContext* renderContext, const Matrix33& transform, const Vector4& frameSize, const Vector4& viewSize,
		const Vector4& viewOffset, const SwfCxTransform& cxform, bool maskWrite, bool maskIncrement, uint8_t maskReference) const;

	/*! Draws the shape as a glyph goes into an atlas cell: untransformed, in its own colours,
	 * unmasked, the box (minimum x, minimum y, maximum x, maximum y) mapped onto the cell at the
	 * view offset, straight into the view's current target. The thread that renders calls it.
	 */
	void drawIntoCell(render::IRenderView* renderView, const Vector4& box, const Vector4& viewOffset) const;

	//! Destroys the vertex buffer; the shape then draws nothing.
	void destroy();

	//! Minimum x, minimum y, maximum x, maximum y of every vertex (twips).
	const SwfRect& getBounds() const { return m_bounds; }

	const std::vector<Batch>& getBatches() const { return m_batches; }

	render::VertexBuffer* getVertexBuffer() const { return m_vertexBuffer; }

	//! A matrix with determinant 0 is inverted as if its determinant were 1.
	static Matrix33 invert(const Matrix33& m);

private:
	resource::ResourceRef<render::Shader> m_solid;
	resource::ResourceRef<render::Shader> m_textured;
	resource::ResourceRef<render::Shader> m_solidMasked;
	resource::ResourceRef<render::Shader> m_texturedMasked;
	resource::ResourceRef<render::Shader> m_maskIncrement;
	resource::ResourceRef<render::Shader> m_maskDecrement;
	Ref<render::VertexBuffer> m_vertexBuffer;
	std::vector<Batch> m_batches;
	SwfRect m_bounds;
};

}
