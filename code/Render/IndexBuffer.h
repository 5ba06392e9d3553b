#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/Types.h"

namespace korvane::render
{

// Index data of one index type.
class IndexBuffer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void destroy() = 0;

	//! Maps the whole buffer for writing; null on failure.
	virtual void* lock() = 0;

	virtual void unlock() = 0;

	IndexType getIndexType() const { return m_indexType; }

	uint32_t getBufferSize() const { return m_bufferSize; }

protected:
	IndexBuffer(IndexType indexType, uint32_t bufferSize) : m_indexType(indexType), m_bufferSize(bufferSize) {}

	IndexType m_indexType;
	uint32_t m_bufferSize;
};

}
