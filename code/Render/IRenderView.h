#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/Types.h"

namespace korvane::render
{
class IndexBuffer;
class IProgram;
class RenderTargetSet;
class VertexBuffer;
}

namespace korvane::render
{

// A swap chain with a stack of render targets; drawing happens between begin and end.
class IRenderView : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Releases the swap chain and removes the view from its system.
	virtual void close() = 0;

	//! Depth, stencil, multisampling, vertical sync, mode and full screen of a view owning its window.
	virtual bool reset(const RenderViewDefaultDesc& desc) = 0;

	//! Nothing happens when either size is 0 or the size is unchanged.
	virtual void resize(int32_t width, int32_t height) = 0;

	virtual int32_t getWidth() const = 0;

	virtual int32_t getHeight() const = 0;

	virtual bool isActive() const = 0;

	virtual bool isFullScreen() const = 0;

	virtual void setViewport(const Viewport& viewport) = 0;

	virtual Viewport getViewport() const = 0;

	/*! Pushes colour target renderTarget of the set; with keepDepthStencil the depth-stencil
	 * surface of the enclosing target stays bound.
	 */
	virtual bool begin(RenderTargetSet* renderTargetSet, int32_t renderTarget, bool keepDepthStencil) = 0;

	//! Starts a frame on the back buffer, holding the system's lock until present.
	virtual bool begin() = 0;

	virtual void clear(uint32_t clearMask, const Color4f* color, float depth, int32_t stencil) = 0;

	virtual void setVertexBuffer(VertexBuffer* vertexBuffer) = 0;

	virtual void setIndexBuffer(IndexBuffer* indexBuffer) = 0;

	virtual void setProgram(IProgram* program) = 0;

	virtual void draw(const Primitives& primitives) = 0;

	//! Pops the current target; ending the last one ends the frame.
	virtual void end() = 0;

	virtual void present() = 0;

	virtual void pushMarker(const char* name) = 0;

	virtual void popMarker() = 0;
};

}
