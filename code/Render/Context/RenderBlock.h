#pragma once

#include <cstdint>
#include "Render/Types.h"

namespace korvane::render
{
class IndexBuffer;
class IRenderView;
class ProgramParameters;
class RenderTargetSet;
class Shader;
class VertexBuffer;
}

namespace korvane::render
{

/*! One queued piece of drawing, living in a render context's frame heap. The pointers are plain:
 * whoever fills the block keeps their targets alive until the context is flushed. Blocks are
 * never destroyed; they vanish with the heap's rewind.
 */
class RenderBlock
{
public:
	//! Sort key, typically the distance from the camera.
	float distance = 0.0f;
	Shader* shader = nullptr;
	//! Applied to the shader before drawing when not null.
	ProgramParameters* programParams = nullptr;

	virtual void render(IRenderView* renderView) const = 0;

protected:
	~RenderBlock() = default;

	//! Applies programParams to shader when both are set.
	void applyParameters() const;
};

//! Applies its parameters and draws nothing.
class NullRenderBlock : public RenderBlock
{
public:
	void render(IRenderView* renderView) const override;
};

//! Draws primitives the filler describes, from an index and a vertex buffer.
class SimpleRenderBlock : public RenderBlock
{
public:
	IndexBuffer* indexBuffer = nullptr;
	VertexBuffer* vertexBuffer = nullptr;
	const Primitives* primitives = nullptr;

	void render(IRenderView* renderView) const override;
};

class NonIndexedRenderBlock : public RenderBlock
{
public:
	VertexBuffer* vertexBuffer = nullptr;
	PrimitiveType primitive = PtPoints;
	int32_t offset = 0;
	int32_t count = 0;

	void render(IRenderView* renderView) const override;
};

class IndexedRenderBlock : public RenderBlock
{
public:
	IndexBuffer* indexBuffer = nullptr;
	VertexBuffer* vertexBuffer = nullptr;
	PrimitiveType primitive = PtPoints;
	int32_t offset = 0;
	int32_t count = 0;
	int32_t minIndex = 0;
	int32_t maxIndex = 0;

	void render(IRenderView* renderView) const override;
};

//! Pushes a render target; the base fields are not used.
class TargetBeginRenderBlock : public RenderBlock
{
public:
	RenderTargetSet* renderTargetSet = nullptr;
	int32_t renderTarget = 0;
	bool keepDepthStencil = false;

	void render(IRenderView* renderView) const override;
};

//! Pops the current render target; the base fields are not used.
class TargetEndRenderBlock : public RenderBlock
{
public:
	void render(IRenderView* renderView) const override;
};

//! Clears the current target as the mask says; a zero mask clears nothing.
class TargetClearRenderBlock : public RenderBlock
{
public:
	uint32_t clearMask = 0;
	Color4f color;
	float depth = 0.0f;
	uint8_t stencil = 0;

	void render(IRenderView* renderView) const override;
};

}
