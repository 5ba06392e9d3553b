#pragma once

#include <cstdint>
#include <vector>

namespace korvane::terrain
{

/*! The triangle lists that draw one square patch of D × D vertices (vertex (x, z) at z · D + x)
 * at a level of detail L, stepping 2^L vertices. Level 0 is all full quads. Above it, a quad on
 * the patch border is split into four triangles around its centre, and each of its sides that
 * lies on the border becomes a fan through every border vertex: every border is then at full
 * resolution at every level, so neighbouring patches of any levels share their edge vertices.
 */
class TerrainPatchIndices
{
public:
	//! Appends the level's triangles (three indices each) to `indices`.
	static void build(uint32_t patchDim, int32_t level, std::vector<uint16_t>& indices);
};

}
