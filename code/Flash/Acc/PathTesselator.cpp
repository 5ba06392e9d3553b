/*
 * Walks a path and cuts its lines and quadratic curves into straight pieces in stored order.
 * getCurvePieces chooses how many even parameter steps a curve gets, and append filters each piece
 * and gives it the sub-path's styles. Results are added behind what the array already holds.
 */
#include "Flash/Acc/PathTesselator.h"

#include <algorithm>
#include <cmath>
#include "Flash/Path.h"

namespace korvane::flash
{
namespace
{

void append(AlignedArray<PathTesselator::Segment>& segments, const Vector2& from, const Vector2& to, const SubPath& subPath)
{
	// A NaN let through here would break the ordering that the triangulator's sorts rely on.
	if (from == to || !std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y))
		return;
	PathTesselator::Segment segment;
	segment.v[0] = from;
	segment.v[1] = to;
	segment.fillStyle0 = subPath.fillStyle0;
	segment.fillStyle1 = subPath.fillStyle1;
	segment.lineStyle = subPath.lineStyle;
	segments.push_back(segment);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.PathTesselator", PathTesselator, Object)

int32_t PathTesselator::getCurvePieces(const Vector2& p0, const Vector2& p1, const Vector2& p2)
{
	const float width = std::max({ p0.x, p1.x, p2.x }) - std::min({ p0.x, p1.x, p2.x });
	const float height = std::max({ p0.y, p1.y, p2.y }) - std::min({ p0.y, p1.y, p2.y });
	// A box without width or height bends as far as a curve can (0.7); so does one that does not compute.
	float d = 0.7f;
	if (width > 0.0f && height > 0.0f)
	{
		const float mx = 0.25f * p0.x + 0.5f * p1.x + 0.25f * p2.x;
		const float my = 0.25f * p0.y + 0.5f * p1.y + 0.25f * p2.y;
		// Dividing by the box makes the bend independent of scale: (0,0), (50,100), (100,0) has
		// its midpoint 50 off the chord in a box 100 high, so d is 0.5 and 8.57 truncates to 8
		// pieces.
		const float dx = (mx - 0.5f * (p0.x + p2.x)) / width;
		const float dy = (my - 0.5f * (p0.y + p2.y)) / height;
		const float length = std::sqrt(dx * dx + dy * dy);
		if (length == length)
			d = std::min(length, 0.7f);
	}
	return std::max(int32_t(d * 17.142857f), 1);
}

void PathTesselator::tesselate(const Path& path, AlignedArray<Segment>& outSegments) const
{
	for (const SubPath& subPath : path.getSubPaths())
	{
		for (const SubPathSegment& segment : subPath.segments)
		{
			if (segment.type == SubPathSegment::SstLinear && segment.points.size() >= 2)
				append(outSegments, segment.points[0], segment.points[1], subPath);
			else if (segment.type == SubPathSegment::SstQuadratic && segment.points.size() >= 3)
			{
				const Vector2& p0 = segment.points[0];
				const Vector2& p1 = segment.points[1];
				const Vector2& p2 = segment.points[2];
				// Rounding in the weighted sums below could otherwise give slightly different
				// points, which append would keep as tiny pieces.
				if (p0 == p1 && p1 == p2)
					continue;
				const int32_t n = getCurvePieces(p0, p1, p2);
				Vector2 previous = p0;
				// At i == n the weights are 0, 0 and 1, so the curve ends exactly on p2.
				for (int32_t i = 1; i <= n; ++i)
				{
					const float t = float(i) / float(n);
					const float a = (1.0f - t) * (1.0f - t);
					const float b = 2.0f * (1.0f - t) * t;
					const float c = t * t;
					const Vector2 point(a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y);
					append(outSegments, previous, point, subPath);
					previous = point;
				}
			}
		}
	}
}

}
