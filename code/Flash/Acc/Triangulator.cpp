/*
 * Sweeps a shape from top to bottom. triangulate turns segments into downward edges sorted by top,
 * then works band by band: firstCrossing may shorten the band, each edge in it gives up its part
 * as a slice and has its top moved down, and neighbouring slices are paired into trapezoids. The
 * sweep thus uses up m_edges. Triangles are written only at the end, from the trapezoids collected
 * in the thread's scratch.
 */
#include "Flash/Acc/Triangulator.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include "Core/Log/Log.h"

namespace korvane::flash
{
namespace
{

struct Slice
{
	float topX;
	float topY;
	float bottomX;
	float bottomY;
	uint16_t fillStyle0;
	uint16_t fillStyle1;
};

struct Trapezoid
{
	float topY;
	float bottomY;
	float leftTopX;
	float leftBottomX;
	float rightTopX;
	float rightBottomX;
	uint16_t fillStyle;
};

// Scratch of every triangulation on the thread; kept so that a steady stream of shapes allocates nothing.
thread_local std::vector<float> t_scanlines;
thread_local std::vector<Slice> t_slices;
thread_local std::vector<Trapezoid> t_trapezoids;
// An edge's x at the band's top, then at its bottom.
thread_local std::vector<std::pair<float, float>> t_crossings;

// Bands thinner than this are not split further at crossings (twips).
constexpr float MinBandHeight = 1e-2f;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Triangulator", Triangulator, Object)

float Triangulator::firstCrossing(float top, float bottom) const
{
	t_crossings.clear();
	for (uint32_t i = 0; i < m_edges.size() && m_edges[i].top.y < bottom - 1e-6f; ++i)
	{
		const Edge& edge = m_edges[i];
		const float height = edge.bottom.y - edge.top.y;
		const float t = std::min((bottom - edge.top.y) / (height > 0.0f ? height : 1.0f), 1.0f);
		t_crossings.emplace_back(edge.top.x, edge.top.x + (edge.bottom.x - edge.top.x) * t);
	}
	std::sort(t_crossings.begin(), t_crossings.end());

	// Before the first crossing the edges keep their order at the top, so it is one of neighbours there.
	float first = bottom;
	for (size_t i = 0; i + 1 < t_crossings.size(); ++i)
	{
		const float topGap = t_crossings[i + 1].first - t_crossings[i].first;
		const float bottomGap = t_crossings[i + 1].second - t_crossings[i].second;
		// Neighbours whose order is reversed at the bottom have crossed. In a band from 0 to 100,
		// gaps of 10 and -30 put the crossing at 100 * 10 / 40 = 25.
		if (!(bottomGap < -1e-4f))
			continue;
		const float y = top + (bottom - top) * (topGap / (topGap - bottomGap));
		if (y > top + MinBandHeight && y < first - MinBandHeight)
			first = y;
	}
	return first;
}

void Triangulator::resetWork()
{
	m_work = 0;
	m_cut = false;
}

void Triangulator::triangulate(const AlignedArray<PathTesselator::Segment>& segments, AlignedArray<Triangle>& outTriangles)
{
	m_edges.resize(0);
	t_scanlines.clear();
	for (const PathTesselator::Segment& segment : segments)
	{
		if ((segment.fillStyle0 == 0 && segment.fillStyle1 == 0) || !(std::abs(segment.v[1].y - segment.v[0].y) > 1e-6f))
			continue;
		Edge edge;
		// Turning an upward segment over swaps its sides, so its fill styles swap too: 5 and 0
		// going up become 0 and 5 going down.
		if (segment.v[1].y > segment.v[0].y)
			edge = { segment.v[0], segment.v[1], segment.fillStyle0, segment.fillStyle1, segment.lineStyle };
		else
			edge = { segment.v[1], segment.v[0], segment.fillStyle1, segment.fillStyle0, segment.lineStyle };
		m_edges.push_back(edge);
		t_scanlines.push_back(edge.top.y);
		t_scanlines.push_back(edge.bottom.y);
	}
	if (t_scanlines.empty())
		return;
	std::sort(t_scanlines.begin(), t_scanlines.end());
	t_scanlines.erase(std::unique(t_scanlines.begin(), t_scanlines.end()), t_scanlines.end());

	std::stable_sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.top.y < b.top.y; });

	t_trapezoids.clear();
	float bandTop = t_scanlines[0];
	// The index moves on only when its scanline is reached; after a split the rest of the band is
	// taken again from the crossing.
	for (size_t band = 1; band < t_scanlines.size();)
	{
		// Edges that cross inside the band split it at the first crossing, so that no slice crosses another.
		float y = firstCrossing(bandTop, t_scanlines[band]);
		if (y >= t_scanlines[band])
			y = t_scanlines[band++];
		bandTop = y;

		t_slices.clear();
		for (uint32_t i = 0; i < m_edges.size() && m_edges[i].top.y < y - 1e-6f;)
		{
			if (m_work >= m_workLimit)
			{
				if (!m_cut)
					log::warning << L"Shape tessellation cut short; more than " << int32_t(m_workLimit) << L" edge slices" << Endl;
				m_cut = true;
				break;
			}
			++m_work;

			Edge& edge = m_edges[i];
			const float height = edge.bottom.y - edge.top.y;
			const float t = std::min((y - edge.top.y) / (height > 0.0f ? height : 1.0f), 1.0f);
			const float x = edge.top.x + (edge.bottom.x - edge.top.x) * t;
			t_slices.push_back({ edge.top.x, edge.top.y, x, y, edge.fillStyle0, edge.fillStyle1 });
			// The edge keeps only what lies below: (0,0) to (100,50) cut at y = 10 gives x = 20
			// and goes on from (20,10).
			edge.top = Vector2(x, y);
			if (std::abs(edge.bottom.y - edge.top.y) <= 1e-6f)
			{
				// The following edges move down one place, keeping their order.
				std::move(m_edges.begin() + i + 1, m_edges.end(), m_edges.begin() + i);
				m_edges.resize(m_edges.size() - 1);
			}
			else
				++i;
		}
		// The unfinished band is dropped, but the trapezoids of the bands above it still become
		// triangles.
		if (m_cut)
			break;
		if (t_slices.empty())
			continue;

		std::stable_sort(t_slices.begin(), t_slices.end(),
			[](const Slice& a, const Slice& b) { return a.topX < b.topX || (a.topX == b.topX && a.bottomX < b.bottomX); });

		// The fill to the left of the slice being looked at. With edges of styles 0|1, 1|2 and 2|0
		// from left to right, the first gives 1; the second has 1 as its fillStyle0, so the fill
		// changes to 2; the last only closes that area.
		uint16_t current = 0;
		for (size_t i = 0; i + 1 < t_slices.size(); ++i)
		{
			const Slice& slice = t_slices[i];
			const Slice& next = t_slices[i + 1];
			uint16_t fill;
			if (i == 0)
				fill = slice.fillStyle0 != 0 ? slice.fillStyle0 : slice.fillStyle1;
			else if (slice.fillStyle0 == current)
				fill = slice.fillStyle1;
			else if (slice.fillStyle0 == 0 && slice.fillStyle1 != current)
				fill = slice.fillStyle1;
			else
				fill = slice.fillStyle0;
			// Coincident edges enclose no area, but their fill still passes on through current.
			if (fill != 0 && (slice.topX < next.topX || slice.bottomX < next.bottomX))
				t_trapezoids.push_back({ slice.topY, slice.bottomY, slice.topX, slice.bottomX, next.topX, next.bottomX, fill });
			current = fill;
		}
	}

	const uint32_t first = outTriangles.size();
	outTriangles.resize(first + uint32_t(t_trapezoids.size()) * 2);
	Triangle* triangle = outTriangles.begin() + first;
	for (const Trapezoid& z : t_trapezoids)
	{
		// Both triangles share the diagonal from leftTop to rightBottom and wind the same way.
		// Where the two edges meet in a point, one triangle has no area.
		const Vector2 leftTop(z.leftTopX, z.topY), rightTop(z.rightTopX, z.topY);
		const Vector2 leftBottom(z.leftBottomX, z.bottomY), rightBottom(z.rightBottomX, z.bottomY);
		*triangle++ = { { leftTop, rightTop, rightBottom }, z.fillStyle };
		*triangle++ = { { leftTop, rightBottom, leftBottom }, z.fillStyle };
	}
}

}
