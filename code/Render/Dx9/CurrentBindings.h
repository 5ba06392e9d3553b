#pragma once

#include <atomic>

namespace korvane::render
{

class IndexBufferDx9;
class ProgramWin32;
class VertexBufferDx9;

/*! What is bound to the one device right now, shared by every view: draws bind only what
 * differs. Anything that changes the binding behind the views' back clears the pointer
 * concerned. Used on the thread that renders, without a lock of its own; the vertex buffer is
 * also forgotten by the thread that fills buffers while another draws, and either buffer by the
 * thread that releases it. The program is the rendering thread's alone: a program destroyed
 * elsewhere leaves it, never followed, behind, and a new program is applied at its first draw
 * whatever it names (ProgramWin32).
 */
struct CurrentBindings
{
	static std::atomic<VertexBufferDx9*> vertexBuffer;
	static std::atomic<IndexBufferDx9*> indexBuffer;
	static ProgramWin32* program;

	//! Clears the vertex buffer when it is still this one, from any thread.
	static void forgetVertexBuffer(VertexBufferDx9* buffer);

	//! Clears the index buffer when it is still this one, from any thread (a loader releases buffers).
	static void forgetIndexBuffer(IndexBufferDx9* buffer);
};

}
