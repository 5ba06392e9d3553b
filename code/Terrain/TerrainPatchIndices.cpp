#include "Terrain/TerrainPatchIndices.h"

namespace korvane::terrain
{

void TerrainPatchIndices::build(uint32_t patchDim, int32_t level, std::vector<uint16_t>& indices)
{
	const uint32_t d = patchDim;
	const uint32_t s = 1u << level;
	auto v = [d](uint32_t x, uint32_t z) { return uint16_t(z * d + x); };
	auto triangle = [&indices](uint16_t a, uint16_t b, uint16_t c) {
		indices.push_back(a);
		indices.push_back(b);
		indices.push_back(c);
	};

	for (uint32_t z = 0; z + 1 < d; z += s)
	{
		for (uint32_t x = 0; x + 1 < d; x += s)
		{
			const bool left = x == 0;
			const bool right = x + s == d - 1;
			const bool top = z == 0;
			const bool bottom = z + s == d - 1;

			if (level == 0 || (!left && !right && !top && !bottom))
			{
				triangle(v(x, z), v(x + s, z), v(x, z + s));
				triangle(v(x + s, z), v(x + s, z + s), v(x, z + s));
				continue;
			}

			// Every side on the border is a fan; a quad may touch two opposite borders when one
			// step spans the whole patch, so each side is decided on its own.
			const uint16_t k = v(x + s / 2, z + s / 2);
			auto leftSide = [&] {
				if (left)
					for (uint32_t i = 0; i < s; ++i)
						triangle(k, v(x, z + i + 1), v(x, z + i));
				else
					triangle(k, v(x, z + s), v(x, z));
			};
			auto rightSide = [&] {
				if (right)
					for (uint32_t i = 0; i < s; ++i)
						triangle(k, v(x + s, z + i), v(x + s, z + i + 1));
				else
					triangle(k, v(x + s, z), v(x + s, z + s));
			};
			auto topSide = [&] {
				if (top)
					for (uint32_t i = 0; i < s; ++i)
						triangle(k, v(x + i, z), v(x + i + 1, z));
				else
					triangle(k, v(x, z), v(x + s, z));
			};
			auto bottomSide = [&] {
				if (bottom)
					for (uint32_t i = 0; i < s; ++i)
						triangle(k, v(x + i + 1, z + s), v(x + i, z + s));
				else
					triangle(k, v(x + s, z + s), v(x, z + s));
			};

			// A fan on the left or top comes after the opposite side, as it always has.
			if (left)
			{
				rightSide();
				leftSide();
			}
			else
			{
				leftSide();
				rightSide();
			}
			if (top)
			{
				bottomSide();
				topSide();
			}
			else
			{
				topSide();
				bottomSide();
			}
		}
	}
}

}
