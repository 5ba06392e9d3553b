/*
 * Defines the shared binding pointers; a forget call uses compare-and-exchange, so a different
 * buffer bound meanwhile by another thread stays recorded.
 */
#include "Render/Dx9/CurrentBindings.h"

namespace korvane::render
{

std::atomic<VertexBufferDx9*> CurrentBindings::vertexBuffer{ nullptr };
std::atomic<IndexBufferDx9*> CurrentBindings::indexBuffer{ nullptr };
ProgramWin32* CurrentBindings::program = nullptr;

void CurrentBindings::forgetVertexBuffer(VertexBufferDx9* buffer)
{
	vertexBuffer.compare_exchange_strong(buffer, nullptr);
}

void CurrentBindings::forgetIndexBuffer(IndexBufferDx9* buffer)
{
	indexBuffer.compare_exchange_strong(buffer, nullptr);
}

}
