#pragma once

namespace korvane::render
{

class IndexBufferDx9;
class ProgramWin32;
class VertexBufferDx9;

/*! What is bound to the one device right now, shared by every view: draws bind only what
 * differs. Anything that changes the binding behind the views' back clears the pointer
 * concerned. Used only on the thread that renders, without a lock of its own.
 */
struct CurrentBindings
{
	static VertexBufferDx9* vertexBuffer;
	static IndexBufferDx9* indexBuffer;
	static ProgramWin32* program;
};

}
