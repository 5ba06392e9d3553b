/*
 * Keeps index data in a byte vector; lock hands out its start, and unlock has nothing to do.
 */
#include "Render/Resource/SystemIndexBuffer.h"

namespace korvane::render
{

SystemIndexBuffer::SystemIndexBuffer(IndexType indexType, uint32_t bufferSize) : IndexBuffer(indexType, bufferSize), m_data(bufferSize, 0)
{
}

void SystemIndexBuffer::destroy()
{
}

void* SystemIndexBuffer::lock()
{
	return m_data.data();
}

void SystemIndexBuffer::unlock()
{
}

}
