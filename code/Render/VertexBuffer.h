#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::render
{

// Vertex data in the layout given at creation.
class VertexBuffer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void destroy() = 0;

	//! Maps vertexCount vertices from vertexOffset for writing; null on failure or while locked.
	virtual void* lock(uint32_t vertexOffset, uint32_t vertexCount) = 0;

	virtual void* lock() = 0;

	virtual void unlock() = 0;

	uint32_t getBufferSize() const { return m_bufferSize; }

	bool isContentValid() const { return m_contentValid; }

protected:
	explicit VertexBuffer(uint32_t bufferSize) : m_bufferSize(bufferSize) {}

	uint32_t m_bufferSize;
	bool m_contentValid = false;
};

}
