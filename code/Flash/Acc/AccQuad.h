#pragma once

#include "Core/Math/Matrix33.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
class Shader;
class VertexBuffer;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::flash
{

/*! A unit quad drawn over a box in colour zero, unblended: it clears a glyph atlas cell before a
 * glyph is rendered into it. Four shaders must exist; the first draws.
 */
class AccQuad : public Object
{
public:
	bool create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem);

	/*! Draws the quad over the box (minimum x, minimum y, maximum x, maximum y), which stands
	 * for the whole cell at the view offset, into the view's current target: the thread that
	 * renders calls it while it fills a glyph atlas cell.
	 */
	void clearCell(render::IRenderView* renderView, const Vector4& box, const Vector4& viewOffset) const;

	void destroy();

private:
	resource::ResourceRef<render::Shader> m_shaders[4];
	Ref<render::VertexBuffer> m_vertexBuffer;
};

}
