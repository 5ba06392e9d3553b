#pragma once

#include <cstdint>
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"

namespace korvane
{
class Random;
}

namespace korvane::terrain
{

class Heightfield;
class MaterialMask;

/*! Where the undergrowth's plants stand: cells of plants that are moved, when they leave the view,
 * to a random spot ahead of the camera that the material mask allows, and whose plants (two
 * crossed quads each, eight vertices of 24 bytes) are then regenerated on the heightfield.
 */
class UndergrowthPlacement
{
public:
	static constexpr uint32_t VertexSize = 24;
	static constexpr uint32_t VerticesPerPlant = 8;

	struct alignas(16) Cell
	{
		Vector4 center;
		uint32_t firstVertex;
		uint32_t plantCount;
	};

	struct Settings
	{
		float spreadDistance;
		float cellRadius;
		float plantScale;
	};

	//! What one placement reads: the view and frustum of the last render, the ground and the mask.
	struct Input
	{
		const Heightfield* heightfield;
		const MaterialMask* mask;
		Matrix44 view;
		Frustum frustum;
		Settings settings;
	};

	/*! Re-places the cells [first, last) that the frustum no longer holds, drawing from `random`,
	 * and writes their plants into `vertices` (vertexCount vertices). True when a cell moved.
	 */
	static bool placeCells(const Input& input, Cell* cells, uint32_t first, uint32_t last, Random& random, uint8_t* vertices,
		uint32_t vertexCount);
};

}
