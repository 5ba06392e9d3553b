#pragma once

#include <cstdint>
#include "Core/Math/Vector2.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Acc/PathTesselator.h"

namespace korvane::flash
{

/*! Turns the filled segments of a path into triangles by a scanline decomposition: every
 * segment end is a scanline, each band between two scanlines is cut into slices of the edges
 * crossing it, and the fill between neighbouring slices is resolved from the fill styles on
 * the edges' two sides. Each filled band piece is a trapezoid of two triangles. Edges that
 * cross inside a band split it at the crossing, so self-intersecting outlines fill as drawn.
 *
 * The work (edge slices made) is bounded: once a triangulator has made WorkLimit slices, what
 * is left of its paths is dropped with one warning line, so a hostile shape costs bounded time
 * and memory. The limit counts across calls until resetWork.
 */
class Triangulator : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t DefaultWorkLimit = 262144;

	struct Triangle
	{
		Vector2 v[3];
		uint16_t fillStyle = 0;
	};

	//! Fills an empty triangle array with the triangles of the segments' filled regions.
	void triangulate(const AlignedArray<PathTesselator::Segment>& segments, AlignedArray<Triangle>& outTriangles);

	void setWorkLimit(uint32_t limit) { m_workLimit = limit; }

	void resetWork();

	//! True once a triangulation was cut short by the work limit.
	bool wasCut() const { return m_cut; }

private:
	struct Edge
	{
		Vector2 top;
		Vector2 bottom;
		uint16_t fillStyle0;
		uint16_t fillStyle1;
		uint16_t lineStyle;
	};

	// The height of the first crossing of two edges strictly inside the band, or its bottom.
	float firstCrossing(float top, float bottom) const;

	AlignedArray<Edge> m_edges;
	uint32_t m_workLimit = DefaultWorkLimit;
	uint32_t m_work = 0;
	bool m_cut = false;
};

}
