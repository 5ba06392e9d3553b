#pragma once

#include <cstdint>
#include <vector>
#include "Render/IndexBuffer.h"

namespace korvane::render
{

//! An index buffer in system memory, zero at construction. It answers the IndexBuffer type record.
class SystemIndexBuffer : public IndexBuffer
{
public:
	SystemIndexBuffer(IndexType indexType, uint32_t bufferSize);

	void destroy() override;

	void* lock() override;

	void unlock() override;

private:
	std::vector<uint8_t> m_data;
};

}
