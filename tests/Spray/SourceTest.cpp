#include <cmath>
#include <numbers>
#include <gtest/gtest.h>
#include "Common/VectorChecks.h"
#include "Spray/PointSet.h"
#include "Spray/Sources/BoxSource.h"
#include "Spray/Sources/ConeSource.h"
#include "Spray/Sources/DiscSource.h"
#include "Spray/Sources/PointSetSource.h"
#include "Spray/Sources/PointSource.h"
#include "Spray/Sources/QuadSource.h"
#include "Spray/Sources/SphereSource.h"
#include "Spray/Sources/SplineSource.h"
#include "SprayTestSupport.h"

namespace korvane::spray::test
{
namespace
{

using korvane::test::expectNear;

// Half a turn about y, then a move: every kind's shape is seen turned and moved.
const Transform Placed(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), std::numbers::pi_v<float> / 2.0f));

void setRanges(SourceRanges& ranges)
{
	ranges.velocity = Range(1.0f, 3.0f);
	ranges.orientation = Range(0.0f, 6.0f);
	ranges.angularVelocity = Range(-1.0f, 1.0f);
	ranges.age = Range(2.0f, 4.0f);
	ranges.mass = Range(0.5f, 2.0f);
	ranges.size = Range(0.1f, 0.3f);
}

float u(Random& random)
{
	return float(random.next() * (1.0 / 4294967295.0));
}

float s(Random& random)
{
	return 2.0f * u(random) - 1.0f;
}

float drawFrom(Random& random, float min, float max)
{
	return min + (max - min) * u(random);
}

//! The attribute block after the speed, drawn again from the replaying generator.
void expectAttributes(Random& random, const Point& point, const Vector4& color = Vector4(1, 1, 1, 1))
{
	EXPECT_FLOAT_EQ(drawFrom(random, 0.0f, 6.0f), point.orientation);
	EXPECT_FLOAT_EQ(drawFrom(random, -1.0f, 1.0f), point.angularVelocity);
	EXPECT_EQ(color, point.color);
	EXPECT_EQ(0.0f, point.age);
	EXPECT_FLOAT_EQ(drawFrom(random, 2.0f, 4.0f), point.maxAge);
	EXPECT_FLOAT_EQ(1.0f / drawFrom(random, 0.5f, 2.0f), point.inverseMass);
	EXPECT_FLOAT_EQ(drawFrom(random, 0.1f, 0.3f), point.size);
	EXPECT_FLOAT_EQ(u(random), point.random);
}

//! The particles a source emits for count from a context seeded 5489.
AlignedArray<Point> emitted(Source* source, const Transform& transform, uint32_t count)
{
	Ref<EmitterInstance> instance = new EmitterInstance(emitterWith(source));
	EmitterUpdateContext context;
	source->emit(context, transform, count, instance);
	return instance->getPoints();
}

}

TEST(SourceTest, GeneratorGivesTheReferenceSequenceOfSeed5489)
{
	Random random(5489);
	EXPECT_EQ(3499211612u, random.next());
	EXPECT_EQ(581869302u, random.next());
	EXPECT_EQ(3890346734u, random.next());
}

// The first particle of a point source by hand from the first three outputs of seed 5489.
TEST(SourceTest, PointSourceParticleFromTheReferenceOutputs)
{
	Ref<PointSource> source = new PointSource();
	source->ranges().velocity = Range(0.0f, 2.0f);
	source->setPosition(Vector4(0.5f, 0.0f, 0.0f, 1.0f));
	const AlignedArray<Point> points = emitted(source, Transform::identity(), 1);
	ASSERT_EQ(1u, points.size());
	const double speed = 2.0 * 3499211612.0 / 4294967295.0;
	const double z = 2.0 * 581869302.0 / 4294967295.0 - 1.0;
	const double angle = 2.0 * std::numbers::pi * 3890346734.0 / 4294967295.0;
	const double r = std::sqrt(1.0 - z * z);
	expectNear(Vector4(0.5f, 0.0f, 0.0f, 1.0f), points[0].position);
	expectNear(Vector4(float(r * std::cos(angle) * speed), float(r * std::sin(angle) * speed), float(z * speed), 0.0f), points[0].velocity);
}

TEST(SourceTest, EveryKindDrawsItsShapeThenTheAttributeBlock)
{
	const Vector4 x(1, 0, 0, 0);
	const Vector4 y(0, 1, 0, 0);
	const Vector4 z(0, 0, 1, 0);

	{
		Ref<BoxSource> source = new BoxSource();
		setRanges(source->ranges());
		source->setBox(Vector4(1, 1, 1, 1), Vector4(2, 4, 6, 0));
		const AlignedArray<Point> points = emitted(source, Placed, 3);
		Random r(5489);
		// The extent is not turned: the corner is the moved centre less half the extent.
		const Vector4 corner = Placed * Vector4(1, 1, 1, 1) - Vector4(1, 2, 3, 0);
		for (const Point& point : points)
		{
			const Vector4 d = r.nextUnitVector();
			const float u1 = u(r), u2 = u(r), u3 = u(r);
			expectNear(corner + Vector4(u3 * 2, u2 * 4, u1 * 6, 0), point.position);
			expectNear(d * SimdScalar(drawFrom(r, 1.0f, 3.0f)), point.velocity);
			expectAttributes(r, point);
		}
	}
	{
		Ref<DiscSource> source = new DiscSource();
		setRanges(source->ranges());
		source->setDisc(Vector4(0, 1, 0, 1), y, Range(1.0f, 2.0f));
		const AlignedArray<Point> points = emitted(source, Placed, 3);
		Random r(5489);
		// a = normal × z = (1, 0, 0), b = a × normal = (0, 0, 1).
		const Vector4 A = Placed * x;
		const Vector4 B = Placed * z;
		for (const Point& point : points)
		{
			const float s1 = s(r), s2 = s(r);
			const Vector4 direction = normalize4(B * SimdScalar(s1) + A * SimdScalar(s2));
			const float radius = drawFrom(r, 1.0f, 2.0f);
			expectNear(Placed * Vector4(0, 1, 0, 1) + direction * SimdScalar(radius), point.position);
			expectNear(Placed * y * SimdScalar(drawFrom(r, 1.0f, 3.0f)), point.velocity);
			expectAttributes(r, point);
		}
	}
	{
		Ref<SphereSource> source = new SphereSource();
		setRanges(source->ranges());
		source->setSphere(Vector4(0, 0, 5, 1), Range(1.0f, 2.0f));
		const AlignedArray<Point> points = emitted(source, Placed, 3);
		Random r(5489);
		for (const Point& point : points)
		{
			const Vector4 d = r.nextUnitVector();
			const float radius = drawFrom(r, 1.0f, 2.0f);
			expectNear(Placed * Vector4(0, 0, 5, 1) + d * SimdScalar(radius), point.position);
			expectNear(d * SimdScalar(drawFrom(r, 1.0f, 3.0f)), point.velocity);
			expectAttributes(r, point);
		}
	}
	{
		Ref<QuadSource> source = new QuadSource();
		setRanges(source->ranges());
		source->setQuad(Vector4(0, 0, 0, 1), Vector4(2, 0, 0, 0), Vector4(0, 0, 3, 0), y);
		const AlignedArray<Point> points = emitted(source, Placed, 3);
		Random r(5489);
		for (const Point& point : points)
		{
			const float s1 = s(r), s2 = s(r);
			expectNear(Placed * Vector4(0, 0, 0, 1) + Placed * Vector4(2 * s1, 0, 3 * s2, 0), point.position);
			expectNear(Placed * y * SimdScalar(drawFrom(r, 1.0f, 3.0f)), point.velocity);
			expectAttributes(r, point);
		}
	}
	{
		Ref<PointSource> source = new PointSource();
		setRanges(source->ranges());
		source->setPosition(Vector4(1, 0, 0, 1));
		const AlignedArray<Point> points = emitted(source, Placed, 3);
		Random r(5489);
		for (const Point& point : points)
		{
			expectNear(Placed * Vector4(1, 0, 0, 1), point.position);
			const float speed = drawFrom(r, 1.0f, 3.0f);
			expectNear(r.nextUnitVector() * SimdScalar(speed), point.velocity);
			expectAttributes(r, point);
		}
	}
	{
		Ref<ConeSource> source = new ConeSource();
		setRanges(source->ranges());
		source->setCone(Vector4(0, 0, 0, 1), y, 0.5f, 0.25f);
		const AlignedArray<Point> points = emitted(source, Placed, 3);
		Random r(5489);
		for (const Point& point : points)
		{
			const float phi = 2.0f * std::numbers::pi_v<float> * u(r);
			const float w = u(r);
			// The normal as stored; the spread turned with the entity.
			const Vector4 spread = Placed * x * SimdScalar(std::sin(0.5f) * std::cos(phi)) + Placed * z * SimdScalar(std::sin(0.25f) * std::sin(phi));
			const Vector4 direction = normalize4(y + spread * SimdScalar(w));
			expectNear(Placed * Vector4(0, 0, 0, 1), point.position);
			expectNear(direction * SimdScalar(drawFrom(r, 1.0f, 3.0f)), point.velocity);
			expectAttributes(r, point);
		}
	}
	{
		Ref<PointSet> pointSet = new PointSet();
		pointSet->addPoint({ Vector4(1, 0, 0, 1), x, Vector4(1, 0, 0, 1) });
		pointSet->addPoint({ Vector4(0, 1, 0, 1), y, Vector4(0, 1, 0, 0.5f) });
		Ref<PointSetSource> source = new PointSetSource();
		setRanges(source->ranges());
		source->setPointSet(resource::ResourceRef<PointSet>(pointSet.ptr()));
		source->setOffset(Vector4(0, 0, 1, 0));
		// One particle per point, whatever the count.
		const AlignedArray<Point> points = emitted(source, Placed, 9);
		ASSERT_EQ(2u, points.size());
		Random r(5489);
		for (uint32_t i = 0; i < 2; ++i)
		{
			const PointSet::Point& p = pointSet->getPoints()[i];
			expectNear(Placed * (p.position + Vector4(0, 0, 1, 0)).asPoint(), points[i].position);
			expectNear(Placed * p.normal * SimdScalar(drawFrom(r, 1.0f, 3.0f)), points[i].velocity);
			expectAttributes(r, points[i], p.color);
		}
	}
}

TEST(SourceTest, SplinePositionsFollowTheCardinalSpline)
{
	// Random mode over three keys: the time is u × the last key's time.
	Ref<SplineSource> source = new SplineSource();
	setRanges(source->ranges());
	source->addKey(0.0f, Vector4(0, 0, 0, 1));
	source->addKey(1.0f, Vector4(2, 0, 0, 1));
	source->addKey(3.0f, Vector4(2, 4, 0, 1));
	const AlignedArray<Point> points = emitted(source, Transform::identity(), 4);
	Random r(5489);
	for (const Point& point : points)
	{
		const float t = u(r) * 3.0f;
		expectNear(source->evaluate(t), point.position);
		const float speed = drawFrom(r, 1.0f, 3.0f);
		expectNear(r.nextUnitVector() * SimdScalar(speed), point.velocity);
		expectAttributes(r, point);
	}

	// The keys themselves, and a middle point worked out by hand: t = 0.5 in the first segment,
	// s = 0.5, h01 = 0.5, h10 = 0.125, h11 = -0.125; P_a = P_i = key 0, P_b = key 1, P_c = key 2.
	expectNear(Vector4(0, 0, 0, 1), source->evaluate(-1.0f));
	expectNear(Vector4(2, 0, 0, 1), source->evaluate(1.0f));
	expectNear(Vector4(2, 4, 0, 1), source->evaluate(3.0f));
	expectNear(Vector4(2, 4, 0, 1), source->evaluate(7.0f));
	const Vector4 middle = Vector4(0, 0, 0, 1) * SimdScalar(1.0f - 0.5f + 0.0625f) + Vector4(2, 0, 0, 1) * SimdScalar(0.5f + 0.0625f) -
		Vector4(0, 0, 0, 1) * SimdScalar(0.0625f) - Vector4(2, 4, 0, 1) * SimdScalar(0.0625f);
	expectNear(middle, source->evaluate(0.5f));
}

// Keys stored out of time order: the time is clamped to the span between the first and the last
// key's times, whichever is larger, and the segments are then found as for ordered keys.
TEST(SourceTest, SplineWithKeysOutOfOrderClampsToTheSpanOfItsEnds)
{
	Ref<SplineSource> source = new SplineSource();
	setRanges(source->ranges());
	const Vector4 a(0, 0, 0, 1), b(2, 0, 0, 1), c(2, 4, 0, 1);
	source->addKey(3.0f, a);
	source->addKey(0.0f, b);
	source->addKey(1.0f, c);

	// Every time below the span [1, 3] becomes 1, where the last key stands alone.
	for (float t : { -5.0f, 0.0f, 0.5f, 1.0f })
	{
		SCOPED_TRACE(t);
		expectNear(c, source->evaluate(t));
	}
	// Random mode draws times in [0, 1], the last key's time: every particle starts at that key.
	const AlignedArray<Point> points = emitted(source, Transform::identity(), 16);
	ASSERT_EQ(16u, points.size());
	for (const Point& point : points)
		expectNear(c, point.position);

	// Falling times: whatever t, a finite value.
	Ref<SplineSource> falling = new SplineSource();
	falling->addKey(2.0f, a);
	falling->addKey(0.0f, b);
	for (float t : { -1.0f, 0.0f, 1.0f, 2.0f, 3.0f })
	{
		SCOPED_TRACE(t);
		const Vector4 value = falling->evaluate(t);
		EXPECT_TRUE(std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) && std::isfinite(value.w));
	}
	expectNear(b, falling->evaluate(0.0f));
}

TEST(SourceTest, SequentialSplineStartsAtTheEmittingTimeModuloTheLastKey)
{
	Ref<SplineSource> source = new SplineSource();
	source->setRate(1.0f);
	source->ranges().age = Range(100.0f, 100.0f);
	source->addKey(0.0f, Vector4(0, 0, 0, 1));
	source->addKey(2.0f, Vector4(4, 0, 0, 1));
	source->setMode(SplineSource::MdSequential, 1.0f);
	Ref<EmitterInstance> instance = new EmitterInstance(emitterWith(source));
	EmitterUpdateContext context;
	context.deltaTime = 1.25f;
	// Emitting times 1.25 and 2.5: spline times 1.25 and 0.5.
	runUpdates(instance, context, 2, true, false);
	ASSERT_EQ(2u, instance->getPoints().size());
	expectNear(source->evaluate(1.25f), instance->getPoints()[0].position);
	expectNear(source->evaluate(0.5f), instance->getPoints()[1].position);
}

TEST(SourceTest, DegenerateShapesGiveFiniteParticles)
{
	const Vector4 z(0, 0, 1, 0);

	// A disc whose normal lies along z still spans a ring, in the xy plane.
	Ref<DiscSource> disc = new DiscSource();
	disc->setDisc(Vector4(0, 0, 0, 1), z, Range(1.0f, 2.0f));
	AlignedArray<Point> points = emitted(disc, Transform::identity(), 50);
	EXPECT_TRUE(allFinite(points));
	for (const Point& point : points)
	{
		EXPECT_NEAR(0.0f, point.position.z, 1e-6f);
		const float radius = length3(point.position.asDirection());
		EXPECT_GE(radius, 1.0f - 1e-5f);
		EXPECT_LE(radius, 2.0f + 1e-5f);
	}

	// A disc without a normal leaves every particle at its centre.
	Ref<DiscSource> flat = new DiscSource();
	flat->setDisc(Vector4(3, 0, 0, 1), Vector4(0, 0, 0, 0), Range(1.0f, 2.0f));
	points = emitted(flat, Transform::identity(), 5);
	EXPECT_TRUE(allFinite(points));
	EXPECT_EQ(Vector4(3, 0, 0, 1), points[0].position);

	// The default cone (angles π, whose sine is about -8.7e-8) leaves along the normal, and its
	// ranges are the other kinds' defaults.
	Ref<ConeSource> cone = new ConeSource();
	cone->ranges().velocity = Range(1.0f, 1.0f);
	points = emitted(cone, Transform::identity(), 20);
	EXPECT_TRUE(allFinite(points));
	for (const Point& point : points)
	{
		expectNear(Vector4(0, 1, 0, 0), point.velocity);
		EXPECT_EQ(1.0f, point.maxAge);
		EXPECT_EQ(1.0f, point.inverseMass);
		EXPECT_EQ(1.0f, point.size);
	}

	// A cone whose normal is cancelled by no spread at all: the particle stays.
	Ref<ConeSource> empty = new ConeSource();
	empty->setCone(Vector4(0, 0, 0, 1), Vector4(0, 0, 0, 0), 0.0f, 0.0f);
	empty->ranges().velocity = Range(1.0f, 1.0f);
	points = emitted(empty, Transform::identity(), 5);
	EXPECT_TRUE(allFinite(points));
	EXPECT_EQ(Vector4(0, 0, 0, 0), points[0].velocity);

	// A mass of 0 counts as 1.
	Ref<PointSource> massless = new PointSource();
	massless->ranges().mass = Range(0.0f, 0.0f);
	points = emitted(massless, Transform::identity(), 3);
	EXPECT_TRUE(allFinite(points));
	EXPECT_EQ(1.0f, points[0].inverseMass);

	// A sequential spline whose last key is at time 0: no modulo by 0, the key's value.
	Ref<SplineSource> spline = new SplineSource();
	spline->addKey(0.0f, Vector4(5, 6, 7, 1));
	spline->setMode(SplineSource::MdSequential, 1.0f);
	points = emitted(spline, Transform::identity(), 3);
	ASSERT_EQ(3u, points.size());
	EXPECT_TRUE(allFinite(points));
	EXPECT_EQ(Vector4(5, 6, 7, 1), points[0].position);

	// Two keys at one time: no division by a zero span.
	Ref<SplineSource> twin = new SplineSource();
	twin->addKey(1.0f, Vector4(1, 0, 0, 1));
	twin->addKey(1.0f, Vector4(2, 0, 0, 1));
	points = emitted(twin, Transform::identity(), 3);
	EXPECT_TRUE(allFinite(points));

	// Without keys, and a point set that does not validate: nothing.
	EXPECT_EQ(0u, emitted(Ref<SplineSource>(new SplineSource()), Transform::identity(), 3).size());
	EXPECT_EQ(0u, emitted(Ref<PointSetSource>(new PointSetSource()), Transform::identity(), 3).size());
}

}
