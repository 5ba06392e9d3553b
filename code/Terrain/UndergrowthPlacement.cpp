/*
 * Moves cells that have left the view and rebuilds their plants as vertex data. For such a cell a
 * random spot is drawn in view space, taken to world space and checked against the mask; if it is
 * accepted, the plants are scattered around it and set on the ground. The state it changes is the
 * caller's: the given cells, their vertex ranges and the generator, which lets separate cell
 * ranges be processed at the same time.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Core/Math/Random.h"
#include "Core/Misc/Half.h"
#include "Terrain/Heightfield.h"
#include "Terrain/MaterialMask.h"
#include "Terrain/UndergrowthPlacement.h"

namespace korvane::terrain
{
namespace
{

// Of the normal only x and z are stored; it has unit length and points upward, so y follows from
// them. Bytes 16 to 19 are not written.
void writeVertex(uint8_t* out, const Vector4& position, const Vector4& normal, float u, float v)
{
	const float p[3] = { position.x, position.y, position.z };
	const uint16_t n[2] = { core::floatToHalf(normal.x), core::floatToHalf(normal.z) };
	const uint16_t t[2] = { core::floatToHalf(u), core::floatToHalf(v) };
	std::memcpy(out, p, 12);
	std::memcpy(out + 12, n, 4);
	std::memcpy(out + 20, t, 4);
}

// The mask cell of a world coordinate along one axis, or false when it has none; the float is
// tested before it is converted, so positions far outside stay defined.
bool maskCell(float world, float extent, uint32_t maskSize, uint32_t& outCell)
{
	// The extent is centred on the origin: with an extent of 512 and a mask of 256 cells, world 0
	// falls in cell 128, -256 in cell 0, and 256 is already outside.
	const float f = (world / extent + 0.5f) * float(maskSize);
	// Written as a negation so that NaN is rejected too.
	if (!(f >= 0.0f && f < float(maskSize)))
		return false;
	outCell = std::min(uint32_t(f), maskSize - 1);
	return true;
}

}

bool UndergrowthPlacement::placeCells(const Input& input, Cell* cells, uint32_t first, uint32_t last, Random& random, uint8_t* vertices,
	uint32_t vertexCount)
{
	const Heightfield& heightfield = *input.heightfield;
	const MaterialMask& mask = *input.mask;
	const Settings& settings = input.settings;
	const Vector4& e = heightfield.getWorldExtent();
	const Matrix44 inverse = input.view.inverse(1e-6f);
	// The width of one heightfield sample, used below as the step for measuring slope.
	const float b = e.x / float(heightfield.getSize());
	const float twoPi = 6.2831853f;
	bool moved = false;

	for (uint32_t i = first; i < last; ++i)
	{
		Cell& cell = cells[i];
		// A cell still in view keeps its plants and draws no random numbers.
		if (input.frustum.inside(cell.center * input.view, SimdScalar(settings.cellRadius)))
			continue;

		const float r1 = random.nextFloat();
		const float r2 = random.nextFloat();
		// With a spread of 30, r1 = 0.5 and r2 = 0.75 the spot is 15 ahead of the camera and 15 to
		// the side.
		const Vector4 candidate = Vector4(settings.spreadDistance * (2.0f * r2 - 1.0f), 0.0f, settings.spreadDistance * r1, 1.0f) * inverse;
		uint32_t mx = 0;
		uint32_t mz = 0;
		// A refused spot leaves the cell and its plants as they were; a later call tries a new
		// one. The mask is tested at the centre, not for single plants.
		if (!maskCell(candidate.x, e.x, mask.getSize(), mx) || !maskCell(candidate.z, e.z, mask.getSize(), mz) || mask.getMask(mx, mz) == 0)
			continue;

		cell.center = candidate;
		moved = true;
		for (uint32_t plant = 0; plant < cell.plantCount; ++plant)
		{
			const float r3 = random.nextFloat();
			const float r4 = random.nextFloat();
			const float r5 = random.nextFloat();
			const float r6 = random.nextFloat();
			const float r7 = random.nextFloat();
			const float r8 = random.nextFloat();

			// Plants fill a square around the centre: with a radius of 20, r3 = 0.75 shifts one by
			// 10 along x.
			const float px = candidate.x + settings.cellRadius * (2.0f * r3 - 1.0f);
			const float pz = candidate.z + settings.cellRadius * (2.0f * r4 - 1.0f);
			const float py = heightfield.getWorldHeight(px, pz);
			const float dx = heightfield.getWorldHeight(px + b, pz) - py;
			const float dz = heightfield.getWorldHeight(px, pz + b) - py;
			// The normal comes from the height gained over one step: b = 2, dx = 2 and dz = 0 give
			// (-2, 2, 0), which normalises to about (-0.71, 0.71, 0).
			const Vector4 n = normalize3(Vector4(-dx, b, -dz, 0.0f));

			const float h = settings.plantScale * (1.25f + 0.25f * r5);
			const float a = r6 * twoPi;
			const float half = settings.plantScale / 2.0f;
			// j and k are horizontal and perpendicular, so the quads along j - k and j + k cross
			// at right angles.
			const Vector4 j = Vector4(std::cos(a), 0.0f, std::sin(a), 0.0f) * SimdScalar(half);
			const Vector4 k = Vector4(-std::sin(a), 0.0f, std::cos(a), 0.0f) * SimdScalar(half);
			// Added to the upper corners only: the plant's height and a lean of up to 0.1 along x
			// and z.
			const Vector4 m(0.2f * r7 - 0.1f, h, 0.2f * r8 - 0.1f, 0.0f);
			const Vector4 p(px, py, pz, 1.0f);

			const uint32_t firstVertex = cell.firstVertex + plant * VerticesPerPlant;
			if (firstVertex + VerticesPerPlant > vertexCount)
				break;
			uint8_t* out = vertices + size_t(firstVertex) * VertexSize;
			// Corners run bottom, top, top, bottom, as the index buffer expects. The first quad
			// uses the left half of the texture and the second the right; v is 1 at the ground.
			writeVertex(out + 0 * VertexSize, p - j + k, n, 0.0f, 1.0f);
			writeVertex(out + 1 * VertexSize, p - j + k + m, n, 0.0f, 0.0f);
			writeVertex(out + 2 * VertexSize, p + j - k + m, n, 0.5f, 0.0f);
			writeVertex(out + 3 * VertexSize, p + j - k, n, 0.5f, 1.0f);
			writeVertex(out + 4 * VertexSize, p - j - k, n, 0.5f, 1.0f);
			writeVertex(out + 5 * VertexSize, p - j - k + m, n, 0.5f, 0.0f);
			writeVertex(out + 6 * VertexSize, p + j + k + m, n, 1.0f, 0.0f);
			writeVertex(out + 7 * VertexSize, p + j + k, n, 1.0f, 1.0f);
		}
	}
	return moved;
}

}
