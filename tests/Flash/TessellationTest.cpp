#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Flash/Acc/PathTesselator.h"
#include "Flash/Acc/Triangulator.h"
#include "Flash/Path.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

using Segments = AlignedArray<PathTesselator::Segment>;
using Triangles = AlignedArray<Triangulator::Triangle>;

struct Point
{
	float x, y;
};

//! A closed outline as one sub-path of the path, drawn through the points in order.
void outline(Path& path, const std::vector<Point>& points, uint16_t fill0, uint16_t fill1, uint16_t line = 0)
{
	path.moveTo(points[0].x, points[0].y);
	for (size_t i = 1; i <= points.size(); ++i)
	{
		const Point& to = points[i % points.size()];
		path.lineTo(to.x - path.getCursor().x, to.y - path.getCursor().y);
	}
	path.end(fill0, fill1, line);
}

Triangles triangulate(const Path& path)
{
	Segments segments;
	PathTesselator().tesselate(path, segments);
	Triangles triangles;
	Triangulator().triangulate(segments, triangles);
	return triangles;
}

float area(const Triangulator::Triangle& t)
{
	return std::abs((t.v[1].x - t.v[0].x) * (t.v[2].y - t.v[0].y) - (t.v[2].x - t.v[0].x) * (t.v[1].y - t.v[0].y)) * 0.5f;
}

float areaOf(const Triangles& triangles, uint16_t fill)
{
	float sum = 0.0f;
	for (const Triangulator::Triangle& t : triangles)
	{
		if (t.fillStyle == fill)
			sum += area(t);
	}
	return sum;
}

bool contains(const Triangulator::Triangle& t, Point p)
{
	auto side = [p](const Vector2& a, const Vector2& b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
	const float d0 = side(t.v[0], t.v[1]), d1 = side(t.v[1], t.v[2]), d2 = side(t.v[2], t.v[0]);
	const bool negative = d0 < 0.0f || d1 < 0.0f || d2 < 0.0f;
	const bool positive = d0 > 0.0f || d1 > 0.0f || d2 > 0.0f;
	return !(negative && positive);
}

//! The fill of the triangles covering the point: 0 for none, -1 when two fills claim it.
int32_t fillAt(const Triangles& triangles, Point p)
{
	int32_t found = 0;
	for (const Triangulator::Triangle& t : triangles)
	{
		if (area(t) > 0.0f && contains(t, p))
		{
			if (found != 0 && found != t.fillStyle)
				return -1;
			found = t.fillStyle;
		}
	}
	return found;
}

void expectFinite(const Triangles& triangles)
{
	for (const Triangulator::Triangle& t : triangles)
	{
		for (const Vector2& v : t.v)
			ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
	}
}

struct Probe
{
	Point at;
	int32_t fill;
};

struct ShapeCase
{
	std::string name;
	std::vector<std::vector<Point>> outlines;
	//! Fill style 0 and 1 of each outline.
	std::vector<std::pair<uint16_t, uint16_t>> fills;
	std::vector<std::pair<uint16_t, float>> areas;
	std::vector<Probe> probes;
};

}

// Each outline drawn with its fills: the triangles cover exactly the filled area, each probe
// lies in the fill expected (0 outside), and no two fills overlap.
TEST(TessellationTest, FilledOutlinesBecomeTrianglesOfTheirArea)
{
	const std::vector<ShapeCase> cases = {
		{ "square, clockwise, inside on fill 1", { { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } } }, { { 0, 1 } }, { { 1, 10000.0f } },
			{ { { 50, 50 }, 1 }, { { 1, 99 }, 1 }, { { -1, 50 }, 0 }, { { 50, 101 }, 0 } } },
		{ "square, counter-clockwise, inside on fill 0", { { { 0, 0 }, { 0, 100 }, { 100, 100 }, { 100, 0 } } }, { { 2, 0 } }, { { 2, 10000.0f } },
			{ { { 50, 50 }, 2 }, { { 150, 50 }, 0 } } },
		{ "concave L", { { { 0, 0 }, { 100, 0 }, { 100, 40 }, { 40, 40 }, { 40, 100 }, { 0, 100 } } }, { { 0, 1 } }, { { 1, 6400.0f } },
			{ { { 20, 80 }, 1 }, { { 80, 20 }, 1 }, { { 70, 70 }, 0 }, { { 41, 41 }, 0 } } },
		{ "concave arrow", { { { 0, 0 }, { 50, 30 }, { 100, 0 }, { 100, 100 }, { 0, 100 } } }, { { 0, 1 } }, { { 1, 8500.0f } },
			{ { { 50, 10 }, 0 }, { { 50, 40 }, 1 }, { { 10, 8 }, 1 }, { { 90, 8 }, 1 }, { { 10, 4 }, 0 } } },
		{ "square with a hole", { { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, { { 25, 25 }, { 25, 75 }, { 75, 75 }, { 75, 25 } } },
			{ { 0, 1 }, { 0, 1 } }, { { 1, 7500.0f } }, { { { 10, 10 }, 1 }, { { 50, 50 }, 0 }, { { 80, 50 }, 1 }, { { 50, 90 }, 1 } } },
		{ "two fills sharing an edge", { { { 0, 0 }, { 50, 0 }, { 50, 100 }, { 0, 100 } }, { { 50, 0 }, { 100, 0 }, { 100, 100 }, { 50, 100 } } },
			{ { 0, 1 }, { 0, 2 } }, { { 1, 5000.0f }, { 2, 5000.0f } }, { { { 25, 50 }, 1 }, { { 75, 50 }, 2 }, { { 49.5f, 50 }, 1 } } },
		{ "self-intersecting bow tie", { { { 0, 0 }, { 100, 100 }, { 100, 0 }, { 0, 100 } } }, { { 0, 1 } }, { { 1, 5000.0f } },
			{ { { 10, 50 }, 1 }, { { 90, 50 }, 1 }, { { 50, 10 }, 0 }, { { 50, 90 }, 0 } } },
		{ "self-intersecting star", { { { 50, 0 }, { 79, 90 }, { 2, 35 }, { 98, 35 }, { 21, 90 } } }, { { 0, 1 } }, { },
			{ { { 50, 20 }, 1 }, { { 20, 40 }, 1 }, { { 80, 40 }, 1 }, { { 50, 95 }, 0 }, { { 5, 5 }, 0 } } },
	};
	for (const ShapeCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		Path path;
		for (size_t i = 0; i < c.outlines.size(); ++i)
			outline(path, c.outlines[i], c.fills[i].first, c.fills[i].second);
		const Triangles triangles = triangulate(path);
		ASSERT_FALSE(triangles.empty());
		expectFinite(triangles);
		for (const auto& [fill, expected] : c.areas)
			EXPECT_NEAR(areaOf(triangles, fill), expected, expected * 1e-4f) << "fill " << fill;
		if (!c.areas.empty())
		{
			EXPECT_NEAR(areaOf(triangles, 0), 0.0f, 1e-3f);
		}
		for (const Probe& probe : c.probes)
			EXPECT_EQ(fillAt(triangles, probe.at), probe.fill) << probe.at.x << ", " << probe.at.y;
	}
}

// An axis-aligned rectangle is one trapezoid: two triangles, top-left, top-right, bottom-right first.
TEST(TessellationTest, ARectangleIsTwoTriangles)
{
	Path path;
	outline(path, { { 0, 0 }, { 100, 0 }, { 100, 50 }, { 0, 50 } }, 0, 3);
	const Triangles triangles = triangulate(path);
	ASSERT_EQ(triangles.size(), 2u);
	EXPECT_EQ(triangles[0].v[0], Vector2(0, 0));
	EXPECT_EQ(triangles[0].v[1], Vector2(100, 0));
	EXPECT_EQ(triangles[0].v[2], Vector2(100, 50));
	EXPECT_EQ(triangles[1].v[2], Vector2(0, 50));
	EXPECT_EQ(triangles[0].fillStyle, 3);
	EXPECT_EQ(triangles[1].fillStyle, 3);
}

// Outlines without fill styles, horizontal-only outlines and empty paths give no triangles.
TEST(TessellationTest, UnfilledAndFlatOutlinesGiveNothing)
{
	Path lines;
	outline(lines, { { 0, 0 }, { 100, 0 }, { 100, 100 } }, 0, 0, 1);
	EXPECT_TRUE(triangulate(lines).empty());

	Path flat;
	outline(flat, { { 0, 10 }, { 100, 10 } }, 0, 1);
	EXPECT_TRUE(triangulate(flat).empty());

	EXPECT_TRUE(triangulate(Path()).empty());
}

// Curves flatten into 1 to 11 pieces by how far they bend against their box; every point lies on the curve.
TEST(TessellationTest, CurvesFlattenWithinTheirTolerance)
{
	struct CurveCase
	{
		const char* name;
		Vector2 p0, p1, p2;
		int32_t pieces;
	};
	const CurveCase cases[] = {
		{ "control on the chord's midpoint", { 0, 0 }, { 50, 50 }, { 100, 100 }, 1 },
		{ "three points on a horizontal line", { 0, 0 }, { 50, 0 }, { 100, 0 }, 11 },
		{ "three points on a vertical line", { 0, 0 }, { 0, 30 }, { 0, 100 }, 11 },
		{ "quarter bend", { 0, 0 }, { 100, 0 }, { 100, 100 }, 6 },
		{ "shallow arc", { 0, 0 }, { 500, 40 }, { 1000, 0 }, 8 },
	};
	for (const CurveCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(PathTesselator::getCurvePieces(c.p0, c.p1, c.p2), c.pieces);

		Path path;
		path.moveTo(c.p0.x, c.p0.y);
		path.quadraticTo(c.p1.x - c.p0.x, c.p1.y - c.p0.y, c.p2.x - c.p0.x, c.p2.y - c.p0.y);
		path.end(0, 0, 1);
		Segments segments;
		PathTesselator().tesselate(path, segments);
		ASSERT_EQ(int32_t(segments.size()), c.pieces);
		EXPECT_EQ(segments[0].v[0], c.p0);
		EXPECT_NEAR(segments[segments.size() - 1].v[1].x, c.p2.x, 1e-3f);
		EXPECT_NEAR(segments[segments.size() - 1].v[1].y, c.p2.y, 1e-3f);
		for (uint32_t i = 0; i < segments.size(); ++i)
		{
			EXPECT_EQ(segments[i].lineStyle, 1);
			if (i > 0)
			{
				EXPECT_EQ(segments[i].v[0], segments[i - 1].v[1]);
			}
			// Each piece ends at t = i / n of the curve.
			const float t = float(i + 1) / float(c.pieces);
			const float x = (1 - t) * (1 - t) * c.p0.x + 2 * (1 - t) * t * c.p1.x + t * t * c.p2.x;
			const float y = (1 - t) * (1 - t) * c.p0.y + 2 * (1 - t) * t * c.p1.y + t * t * c.p2.y;
			EXPECT_NEAR(segments[i].v[1].x, x, 1e-2f);
			EXPECT_NEAR(segments[i].v[1].y, y, 1e-2f);
		}
	}

	// A filled disc of four curves comes close to the circle's area: flattening stays inside the curve.
	Path disc;
	const float r = 1000.0f, k = r;
	disc.moveTo(r, 0);
	disc.quadraticTo(0, k, -r, r);
	disc.quadraticTo(-k, 0, -r, -r);
	disc.quadraticTo(0, -k, r, -r);
	disc.quadraticTo(k, 0, r, r);
	disc.end(0, 1, 0);
	const Triangles triangles = triangulate(disc);
	expectFinite(triangles);
	// Four parabolic arcs through (±r, 0), (0, ±r) with controls at the corners: the diamond of 2r² and
	// four parabolic segments of 2/3 × r²/2 each, 10r²/3 in all; the flattened outline lies inside.
	const float exact = 10.0f * r * r / 3.0f;
	EXPECT_NEAR(areaOf(triangles, 1), exact, exact * 0.02f);
	EXPECT_LE(areaOf(triangles, 1), exact);
	EXPECT_EQ(fillAt(triangles, { 0, 0 }), 1);
	EXPECT_EQ(fillAt(triangles, { 700, 700 }), 1);
	EXPECT_EQ(fillAt(triangles, { 800, 800 }), 0);
}

// Zero-length lines and curves whose points coincide give no segment; nothing divides by zero.
TEST(TessellationTest, DegenerateSegmentsAreSkipped)
{
	Path path;
	path.moveTo(10, 10);
	path.lineTo(0, 0);
	path.quadraticTo(0, 0, 0, 0);
	path.lineTo(100, 0);
	path.lineTo(0, 0);
	path.quadraticTo(0, 0, 0, 100);
	path.lineTo(-100, 0);
	path.lineTo(0, -100);
	path.end(0, 1, 1);
	Segments segments;
	PathTesselator().tesselate(path, segments);
	for (const PathTesselator::Segment& s : segments)
	{
		EXPECT_FALSE(s.v[0] == s.v[1]);
		EXPECT_TRUE(std::isfinite(s.v[0].x) && std::isfinite(s.v[1].y));
	}
	Triangles triangles;
	Triangulator().triangulate(segments, triangles);
	expectFinite(triangles);
	EXPECT_NEAR(areaOf(triangles, 1), 10000.0f, 1.0f);

	// Points that are not numbers give no segment either.
	Path broken;
	broken.moveTo(NAN, 0);
	broken.lineTo(10, 10);
	broken.quadraticTo(INFINITY, 0, 5, 5);
	broken.end(0, 1, 0);
	Segments none;
	PathTesselator().tesselate(broken, none);
	for (const PathTesselator::Segment& s : none)
		EXPECT_TRUE(std::isfinite(s.v[0].x) && std::isfinite(s.v[0].y) && std::isfinite(s.v[1].x) && std::isfinite(s.v[1].y));
	Triangles brokenTriangles;
	Triangulator().triangulate(none, brokenTriangles);
	expectFinite(brokenTriangles);
}

// A shape whose slices exceed the work limit is drawn as far as the limit allows, with one warning.
TEST(TessellationTest, WorkIsBounded)
{
	// A comb of 200 teeth: 400 edges over 400 scanlines.
	Path comb;
	std::vector<Point> points;
	for (int32_t i = 0; i < 200; ++i)
	{
		points.push_back({ float(i * 10), float(i) });
		points.push_back({ float(i * 10 + 5), float(1000 + i) });
	}
	points.push_back({ 2000, 2000 });
	points.push_back({ 0, 2000 });
	outline(comb, points, 0, 1);
	Segments segments;
	PathTesselator().tesselate(comb, segments);

	Triangles full;
	Triangulator unbounded;
	unbounded.triangulate(segments, full);
	EXPECT_FALSE(unbounded.wasCut());

	korvane::test::LogCapture warnings(log::warning);
	Triangulator bounded;
	bounded.setWorkLimit(5000);
	Triangles cut;
	bounded.triangulate(segments, cut);
	EXPECT_TRUE(bounded.wasCut());
	EXPECT_LT(cut.size(), full.size());
	expectFinite(cut);
	ASSERT_EQ(warnings.lines().size(), 1u);
	EXPECT_NE(warnings.lines()[0].find(L"Shape tessellation cut short"), std::wstring::npos);

	// The limit counts across paths until reset: a further path adds nothing and no second warning.
	Triangles more;
	bounded.triangulate(segments, more);
	EXPECT_TRUE(more.empty());
	EXPECT_EQ(warnings.lines().size(), 1u);
	bounded.resetWork();
	Triangles again;
	bounded.triangulate(segments, again);
	EXPECT_EQ(again.size(), cut.size());
}
