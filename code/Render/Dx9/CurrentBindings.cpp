#include "Render/Dx9/CurrentBindings.h"

namespace korvane::render
{

VertexBufferDx9* CurrentBindings::vertexBuffer = nullptr;
IndexBufferDx9* CurrentBindings::indexBuffer = nullptr;
ProgramWin32* CurrentBindings::program = nullptr;

}
