#pragma once

#include <cstdint>
#include <vector>

namespace game::content
{

class MeshGeometry;

/*! Writes geometry in the render mesh stream form (version 3) that the mesh reader reads:
 * position, normal and one texture coordinate per vertex, 16-bit indices when they fit, one
 * indexed triangle list per part, and the bounding box.
 */
class RenderMeshWriter
{
public:
	static void write(const MeshGeometry& geometry, std::vector<uint8_t>& out);
};

}
