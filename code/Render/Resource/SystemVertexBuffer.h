#pragma once

#include <cstdint>
#include <vector>
#include "Render/VertexBuffer.h"

namespace korvane::render
{

//! A vertex buffer in system memory, zero at construction. It answers the VertexBuffer type record.
class SystemVertexBuffer : public VertexBuffer
{
public:
	explicit SystemVertexBuffer(uint32_t bufferSize);

	//! Nothing to free early: the memory goes with the object.
	void destroy() override;

	//! Ranged locks are not offered: always null.
	void* lock(uint32_t vertexOffset, uint32_t vertexCount) override;

	void* lock() override;

	void unlock() override;

private:
	std::vector<uint8_t> m_data;
};

}
