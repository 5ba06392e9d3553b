/*
 * Answers height queries from the 16-bit sample grid. A world position is mapped to grid
 * coordinates, the cell around it is blended bilinearly, and the normalized result is scaled back
 * to the vertical range of the world box.
 */
#include <cmath>
#include "Terrain/Heightfield.h"

namespace korvane::terrain
{
namespace
{

// Cell index of a grid coordinate, clamped to [0, last]; the float is bounded before it is
// converted, so far-away or non-finite positions stay defined.
int32_t cellIndex(float g, int32_t last)
{
	// Written as a negated test so that NaN, which fails every comparison, also lands in cell 0.
	if (!(g >= 0.0f))
		return 0;
	if (g >= float(last))
		return last;
	return int32_t(std::floor(g));
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.Heightfield", Heightfield, Object)

Heightfield::Heightfield(const HeightfieldResource& resource)
:	m_size(resource.getSize())
,	m_worldExtent(resource.getWorldExtent())
,	m_patchDim(resource.getPatchDim())
,	m_detailSkip(resource.getDetailSkip())
,	m_heights(size_t(resource.getSize()) * size_t(resource.getSize()), 0)
{
}

Heightfield::~Heightfield() = default;

float Heightfield::getGridHeight(float gx, float gz) const
{
	const uint16_t* h = m_heights.data();
	if (m_size < 2)
		return m_size == 1 ? float(h[0]) * (1.0f / 65535.0f) : 0.0f;

	// The last cell starts at size − 2, which keeps the + 1 neighbours below inside the grid.
	const int32_t last = int32_t(m_size) - 2;
	const int32_t ix = cellIndex(gx, last);
	const int32_t iz = cellIndex(gz, last);
	// Not clamped: with size 4, gx = 3.5 gives ix = 2 and fx = 1.5, which extends the border
	// cell's slope.
	const float fx = gx - float(ix);
	const float fz = gz - float(iz);

	const size_t row0 = size_t(iz) * m_size;
	const size_t row1 = row0 + m_size;
	const float h00 = float(h[row0 + size_t(ix)]);
	const float h01 = float(h[row1 + size_t(ix)]);
	const float h10 = float(h[row0 + size_t(ix) + 1]);
	const float h11 = float(h[row1 + size_t(ix) + 1]);
	return ((h00 * (1.0f - fz) + h01 * fz) * (1.0f - fx) + (h10 * (1.0f - fz) + h11 * fz) * fx) * (1.0f / 65535.0f);
}

float Heightfield::getWorldHeight(float wx, float wz) const
{
	const Vector4& e = m_worldExtent;
	const float s = float(m_size);
	// With an extent of 100 and 4 samples, wx = -37.5 gives 12.5 / 100 · 4 − 0.5 = 0, the centre
	// of the first sample.
	const float gx = (e.x * 0.5f + wx) / e.x * s - 0.5f;
	const float gz = (e.z * 0.5f + wz) / e.z * s - 0.5f;
	return getGridHeight(gx, gz) * e.y - e.y * 0.5f;
}

}

namespace korvane::resource
{

const TypeInfo& AssetType<terrain::Heightfield>::getTypeInfo()
{
	return terrain::HeightfieldResource::getClassTypeInfo();
}

}
