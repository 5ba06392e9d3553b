/*
 * Keeps vertex data in a byte vector that only the lock without arguments hands out; unlock and
 * destroy leave it untouched.
 */
#include "Render/Resource/SystemVertexBuffer.h"

namespace korvane::render
{

SystemVertexBuffer::SystemVertexBuffer(uint32_t bufferSize) : VertexBuffer(bufferSize), m_data(bufferSize, 0)
{
}

void SystemVertexBuffer::destroy()
{
}

void* SystemVertexBuffer::lock(uint32_t vertexOffset, uint32_t vertexCount)
{
	return nullptr;
}

void* SystemVertexBuffer::lock()
{
	return m_data.data();
}

void SystemVertexBuffer::unlock()
{
}

}
