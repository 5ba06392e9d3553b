#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
class Shader;
}

namespace korvane::render
{

/*! Draws one quad over the whole render target with the caller's shader: the base of full-screen
 * passes. Vertices are a clip-space position and a texture coordinate with (0, 0) at the
 * target's top-left corner.
 */
class ScreenRenderer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! False when the vertex buffer cannot be made or filled; the renderer then has none.
	bool create(IRenderSystem* renderSystem);

	void destroy();

	//! The shader's current technique, switches and values decide what is drawn.
	void draw(IRenderView* renderView, Shader* shader);

private:
	Ref<VertexBuffer> m_vertexBuffer;
	Primitives m_primitives;
};

}
