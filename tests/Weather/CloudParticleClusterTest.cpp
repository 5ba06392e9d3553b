#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <random>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Weather/CloudParticleCluster.h"
#include "Weather/CloudParticleData.h"

namespace korvane::weather::test
{
namespace
{

// The value noise written out again from its definition, as the reference for heights.
float referenceLattice(int32_t x, int32_t y)
{
	uint32_t n = uint32_t(x) + 57u * uint32_t(y);
	n = (n << 13) ^ n;
	const uint32_t d = (n * (n * n * 15731u + 789221u)) & 0x7fffffffu;
	return float(1.0 - double((d - 771171059u) & 0x7fffffffu) / 1073741824.0);
}

float referenceSmoothed(int32_t x, int32_t y)
{
	return (referenceLattice(x - 1, y - 1) + referenceLattice(x + 1, y - 1) + referenceLattice(x - 1, y + 1) + referenceLattice(x + 1, y + 1)) / 16.0f +
		(referenceLattice(x - 1, y) + referenceLattice(x + 1, y) + referenceLattice(x, y - 1) + referenceLattice(x, y + 1)) / 8.0f +
		referenceLattice(x, y) / 4.0f;
}

float referenceInterpolated(float x, float y)
{
	const int32_t ix = int32_t(x);
	const int32_t iy = int32_t(y);
	const float wx = (1.0f - std::cos((x - float(ix)) * 3.1415927f)) * 0.5f;
	const float wy = (1.0f - std::cos((y - float(iy)) * 3.1415927f)) * 0.5f;
	return (1.0f - wy) * ((1.0f - wx) * referenceSmoothed(ix, iy) + wx * referenceSmoothed(ix + 1, iy)) +
		wy * ((1.0f - wx) * referenceSmoothed(ix, iy + 1) + wx * referenceSmoothed(ix + 1, iy + 1));
}

float referenceHeight(const CloudParticleData& data, float u, float v)
{
	float sum = 0.0f;
	float frequency = 1.0f;
	float amplitude = 1.0f;
	for (int32_t k = 0; k < data.m_octaves; ++k)
	{
		sum += referenceInterpolated(data.m_noiseScale * frequency * u, data.m_noiseScale * frequency * v) * amplitude;
		frequency *= 2.0f;
		amplitude *= data.m_persistence;
	}
	return sum;
}

CloudParticleData smallCloud()
{
	CloudParticleData data;
	data.m_count = 200;
	data.m_radiusMin = 0.5f;
	data.m_radiusRange = 0.25f;
	data.m_size = Vector4(10.0f, 2.0f, 6.0f, 0.0f);
	data.m_octaves = 4;
	data.m_persistence = 0.5f;
	data.m_noiseScale = 1.5f;
	return data;
}

}

TEST(CloudParticleClusterTest, LatticeMatchesTheClassicValues)
{
	// N(0, 0) is 1 - 1376312589 / 2^30, the classic noise's constant; the implementation answers
	// the same through the octave sum of one octave at a lattice point (S at (0, 0)).
	EXPECT_NEAR(1.0f - 1376312589.0f / 1073741824.0f, referenceLattice(0, 0), 1e-6f);
	CloudParticleData one;
	one.m_octaves = 1;
	one.m_noiseScale = 1.0f;
	EXPECT_FLOAT_EQ(referenceSmoothed(0, 0), CloudParticleCluster::noise(one, 0.0f, 0.0f));
	EXPECT_FLOAT_EQ(referenceSmoothed(3, -2), CloudParticleCluster::noise(one, 3.0f, -2.0f));
	for (float u : { 0.3f, -0.7f, 2.25f, -5.5f })
	{
		SCOPED_TRACE(u);
		EXPECT_NEAR(referenceInterpolated(u, 0.4f), CloudParticleCluster::noise(one, u, 0.4f), 1e-6f);
	}
}

// The draws are those of MT19937 from seed 5489, taken in the documented order: the standard
// library's generator gives the reference sequence.
TEST(CloudParticleClusterTest, ParticlesComeFromTheSeededGeneratorInOrder)
{
	const CloudParticleData data = smallCloud();
	CloudParticleCluster cluster;
	ASSERT_TRUE(cluster.create(data));
	ASSERT_EQ(200u, cluster.getParticles().size());

	std::mt19937 reference(5489);
	const auto unit = [&] { return float(double(reference()) / 4294967295.0); };
	const auto signedUnit = [&] { return float(double(reference()) * 2.0 / 4294967295.0 - 1.0); };
	for (const CloudParticle& particle : cluster.getParticles())
	{
		const float u = signedUnit();
		const float v = signedUnit();
		EXPECT_FLOAT_EQ(u * 10.0f, particle.position.x);
		EXPECT_NEAR(referenceHeight(data, u, v) * 2.0f, particle.position.y, 1e-5f);
		EXPECT_FLOAT_EQ(v * 6.0f, particle.position.z);
		EXPECT_EQ(1.0f, particle.position.w);
		EXPECT_FLOAT_EQ(unit() * 0.2f + 0.05f, particle.speed);
		const float radius = unit() * 0.25f + 0.5f;
		EXPECT_FLOAT_EQ(radius, particle.radius);
		EXPECT_EQ(particle.radius, particle.radius2);
		EXPECT_FLOAT_EQ((unit() * 2.0f - 1.0f) * 3.1415927f, particle.rotation);
		EXPECT_FLOAT_EQ((unit() * 2.0f - 1.0f) * 0.2f, particle.angularSpeed);
		EXPECT_EQ(int32_t(unit() * 4.0f), particle.variant);
	}
}

TEST(CloudParticleClusterTest, EqualDescriptionsGiveIdenticalClusters)
{
	CloudParticleCluster first;
	CloudParticleCluster second;
	ASSERT_TRUE(first.create(smallCloud()));
	// A cluster made again starts from the seed again.
	ASSERT_TRUE(second.create(CloudParticleData()));
	ASSERT_TRUE(second.create(smallCloud()));
	ASSERT_EQ(first.getParticles().size(), second.getParticles().size());
	for (uint32_t i = 0; i < first.getParticles().size(); ++i)
	{
		const CloudParticle& a = first.getParticles()[i];
		const CloudParticle& b = second.getParticles()[i];
		EXPECT_EQ(a.position, b.position);
		EXPECT_EQ(a.speed, b.speed);
		EXPECT_EQ(a.radius, b.radius);
		EXPECT_EQ(a.rotation, b.rotation);
		EXPECT_EQ(a.angularSpeed, b.angularSpeed);
		EXPECT_EQ(a.variant, b.variant);
	}
	EXPECT_EQ(first.getBoundingBox().mn, second.getBoundingBox().mn);
	EXPECT_EQ(first.getBoundingBox().mx, second.getBoundingBox().mx);
}

// The box holds every particle's quad: particles reach ±size on x and z (and the noise lifts them
// past ±size on y), each quad reaching up to radius × √2 from its centre.
TEST(CloudParticleClusterTest, BoundingBoxCoversEveryParticle)
{
	CloudParticleData tall = smallCloud();
	tall.m_octaves = 8;
	tall.m_persistence = 0.9f;
	tall.m_size = Vector4(4.0f, 1.0f, 3.0f, 0.0f);
	for (const CloudParticleData& data : { smallCloud(), tall, CloudParticleData() })
	{
		CloudParticleCluster cluster;
		ASSERT_TRUE(cluster.create(data));
		const Aabb& box = cluster.getBoundingBox();
		float highest = 0.0f;
		for (const CloudParticle& p : cluster.getParticles())
		{
			const float reach = p.radius * 1.4142136f;
			EXPECT_LE(box.mn.x, p.position.x - reach);
			EXPECT_GE(box.mx.x, p.position.x + reach);
			EXPECT_LE(box.mn.y, p.position.y - reach);
			EXPECT_GE(box.mx.y, p.position.y + reach);
			EXPECT_LE(box.mn.z, p.position.z - reach);
			EXPECT_GE(box.mx.z, p.position.z + reach);
			highest = std::max(highest, std::abs(p.position.y));
		}
		// Drift wraps within ±size.x, so x is covered for every update to come.
		const float e = (data.m_radiusMin + data.m_radiusRange) * 2.0f;
		EXPECT_FLOAT_EQ(-data.m_size.x - e, box.mn.x);
		EXPECT_FLOAT_EQ(data.m_size.x + e, box.mx.x);
		if (data.m_persistence == tall.m_persistence)
		{
			EXPECT_GT(highest, data.m_size.y);
		}
	}

	// With the defaults the particles reach ±1 and radii up to 3: the box runs to ±7 on x and z.
	CloudParticleCluster defaults;
	ASSERT_TRUE(defaults.create(CloudParticleData()));
	EXPECT_FLOAT_EQ(-7.0f, defaults.getBoundingBox().mn.x);
	EXPECT_FLOAT_EQ(7.0f, defaults.getBoundingBox().mx.z);
}

TEST(CloudParticleClusterTest, EmptyAndFlatClusters)
{
	CloudParticleData none = smallCloud();
	none.m_count = 0;
	CloudParticleCluster empty;
	ASSERT_TRUE(empty.create(none));
	EXPECT_EQ(0u, empty.getParticles().size());
	// Still the size-and-radius box.
	EXPECT_FLOAT_EQ(-11.5f, empty.getBoundingBox().mn.x);
	EXPECT_FLOAT_EQ(3.5f, empty.getBoundingBox().mx.y);
	EXPECT_FLOAT_EQ(7.5f, empty.getBoundingBox().mx.z);

	CloudParticleData flat = smallCloud();
	flat.m_octaves = 0;
	CloudParticleCluster cluster;
	ASSERT_TRUE(cluster.create(flat));
	for (const CloudParticle& p : cluster.getParticles())
		EXPECT_EQ(0.0f, p.position.y);
	flat.m_octaves = -3;
	ASSERT_TRUE(cluster.create(flat));
	EXPECT_EQ(0.0f, cluster.getParticles()[7].position.y);
}

TEST(CloudParticleClusterTest, UpdateDriftsWrapsAndTurns)
{
	const CloudParticleData data = smallCloud();
	CloudParticleCluster cluster;
	ASSERT_TRUE(cluster.create(data));
	const AlignedArray<CloudParticle> before = cluster.getParticles();
	const Aabb box = cluster.getBoundingBox();

	cluster.update(data, 0.5f);
	for (uint32_t i = 0; i < before.size(); ++i)
	{
		const CloudParticle& a = before[i];
		const CloudParticle& b = cluster.getParticles()[i];
		const float x = a.position.x + a.speed * 0.5f;
		EXPECT_EQ(data.m_size.x <= x ? -data.m_size.x : x, b.position.x);
		EXPECT_EQ(a.position.y, b.position.y);
		EXPECT_EQ(a.position.z, b.position.z);
		EXPECT_EQ(a.rotation + a.angularSpeed * 0.5f, b.rotation);
	}
	EXPECT_EQ(box.mn, cluster.getBoundingBox().mn);

	// A particle that reaches size.x jumps to -size.x in the same update; the farthest one wraps
	// after at most 20 / 0.05 seconds of drift.
	cluster.update(data, 400.0f);
	for (const CloudParticle& p : cluster.getParticles())
	{
		EXPECT_LT(p.position.x, data.m_size.x);
		EXPECT_GE(p.position.x, -data.m_size.x);
	}
	uint32_t wrapped = 0;
	for (const CloudParticle& p : cluster.getParticles())
		wrapped += p.position.x == -data.m_size.x ? 1 : 0;
	EXPECT_GT(wrapped, 0u);
}

TEST(CloudParticleClusterTest, DamagedDescriptionsAreHandled)
{
	korvane::test::LogCapture errors;
	CloudParticleData many = smallCloud();
	many.m_count = 0xFFFFFFFFu;
	CloudParticleCluster cluster;
	EXPECT_FALSE(cluster.create(many));
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(L"Cloud particle cluster failed; 4294967295 particles, at most 65536", errors.lines()[0]);

	// Octaves past the float's resolution, huge and non-finite scales: no hang, no undefined conversion.
	CloudParticleData wild = smallCloud();
	wild.m_count = 50;
	wild.m_octaves = 0x7FFFFFFF;
	wild.m_noiseScale = 3e38f;
	EXPECT_TRUE(cluster.create(wild));
	wild.m_noiseScale = std::numeric_limits<float>::infinity();
	EXPECT_TRUE(cluster.create(wild));
	wild.m_noiseScale = std::numeric_limits<float>::quiet_NaN();
	EXPECT_TRUE(cluster.create(wild));
	EXPECT_EQ(50u, cluster.getParticles().size());
}

}
