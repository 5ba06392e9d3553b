#pragma once

#include <cstdint>
#include "Core/Math/Vector2.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::flash
{

class Path;

/*! Flattens the finished sub-paths of a path into straight segments that carry their sub-path's
 * fill and line styles. A quadratic curve becomes 1 to 11 pieces, more the further its midpoint
 * lies from its chord relative to its bounding box. Segments of no length, and curves whose
 * points coincide, give nothing, so every segment has a direction. No state of its own.
 */
class PathTesselator : public Object
{
	KORVANE_RTTI_CLASS;

public:
	struct Segment
	{
		Vector2 v[2];
		uint16_t fillStyle0 = 0;
		uint16_t fillStyle1 = 0;
		uint16_t lineStyle = 0;
	};

	//! Appends the path's segments in sub-path and segment order.
	void tesselate(const Path& path, AlignedArray<Segment>& outSegments) const;

	//! Pieces of a quadratic curve from p0 over the control p1 to p2: 1 to 11.
	static int32_t getCurvePieces(const Vector2& p0, const Vector2& p1, const Vector2& p2);
};

}
