#pragma once

#include <cstdint>
#include "Core/Rtti/TypeInfo.h"
#include "Flash/IDisplayRenderer.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace game
{

/*! What the movie-textured mesh needs of a movie display renderer: frames recorded by index on
 * the thread that builds frames (build, then the movie renderer's calls), and drawn by index on
 * the thread that draws them. A recorded frame is a snapshot: the movie may go on playing while
 * it is drawn. The accelerated display renderer answers exactly these operations.
 */
class SwfMeshDisplayRenderer : public korvane::flash::IDisplayRenderer
{
	KORVANE_RTTI_CLASS;

public:
	//! False, without a message, when the renderer cannot be set up; the caller reports it.
	virtual bool create(korvane::resource::IResourceManager* resourceManager, korvane::render::IRenderSystem* renderSystem, float width,
		float height, uint32_t frameCount, bool clearBackground) = 0;

	//! Starts recording the frame of that index; what was recorded there before is dropped.
	virtual void build(int32_t frameIndex, bool keepAspect) = 0;

	//! Draws the frame recorded under the index into the view's current target.
	virtual void render(korvane::render::IRenderView* renderView, int32_t frameIndex) = 0;

	virtual void destroy() = 0;
};

}
