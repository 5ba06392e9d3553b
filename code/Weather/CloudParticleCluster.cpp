#include <algorithm>
#include <cmath>
#include "Core/Log/Log.h"
#include "Core/Math/Random.h"
#include "Weather/CloudParticleCluster.h"
#include "Weather/CloudParticleData.h"

namespace korvane::weather
{
namespace
{

constexpr float Pi = 3.1415927f;

float unitDraw(Random& random)
{
	return float(double(random.next()) / 4294967295.0);
}

float signedDraw(Random& random)
{
	return float(double(random.next()) * 2.0 / 4294967295.0 - 1.0);
}

//! base^exponent by repeated squaring in single precision; exponent >= 0.
float power(float base, int32_t exponent)
{
	float result = 1.0f;
	while (exponent > 0)
	{
		if (exponent & 1)
			result *= base;
		base *= base;
		exponent >>= 1;
	}
	return result;
}

/*! The lattice coordinate of t, truncated toward zero. The lattice hash works modulo 2^32 anyway,
 * so a coordinate beyond 32 bits is wrapped instead of being converted out of range; one that is
 * not finite is 0.
 */
uint32_t latticeCoordinate(float t)
{
	const double whole = std::trunc(double(t));
	if (!std::isfinite(whole))
		return 0;
	if (std::abs(whole) < 2147483648.0)
		return uint32_t(int32_t(whole));
	const double wrapped = std::fmod(whole, 4294967296.0);
	return uint32_t(int64_t(wrapped));
}

float lattice(uint32_t x, uint32_t y)
{
	uint32_t n = x + 57u * y;
	n = (n << 13) ^ n;
	const uint32_t d = (n * (n * n * 15731u + 789221u)) & 0x7fffffffu;
	return float(1.0 - double((d - 771171059u) & 0x7fffffffu) / 1073741824.0);
}

float smoothed(uint32_t x, uint32_t y)
{
	const float corners = (lattice(x - 1, y - 1) + lattice(x + 1, y - 1) + lattice(x - 1, y + 1) + lattice(x + 1, y + 1)) / 16.0f;
	const float sides = (lattice(x - 1, y) + lattice(x + 1, y) + lattice(x, y - 1) + lattice(x, y + 1)) / 8.0f;
	return corners + sides + lattice(x, y) / 4.0f;
}

float interpolated(float x, float y)
{
	const uint32_t ix = latticeCoordinate(x);
	const uint32_t iy = latticeCoordinate(y);
	const float fx = x - std::trunc(x);
	const float fy = y - std::trunc(y);
	const float wx = (1.0f - std::cos(fx * Pi)) * 0.5f;
	const float wy = (1.0f - std::cos(fy * Pi)) * 0.5f;
	const float top = (1.0f - wx) * smoothed(ix, iy) + wx * smoothed(ix + 1, iy);
	const float bottom = (1.0f - wx) * smoothed(ix, iy + 1) + wx * smoothed(ix + 1, iy + 1);
	return (1.0f - wy) * top + wy * bottom;
}

}

float CloudParticleCluster::noise(const CloudParticleData& particleData, float u, float v)
{
	const int32_t octaves = std::min(particleData.m_octaves, MaxOctaves);
	float sum = 0.0f;
	for (int32_t k = 0; k < octaves; ++k)
	{
		const float frequency = particleData.m_noiseScale * power(2.0f, k);
		sum += interpolated(frequency * u, frequency * v) * power(particleData.m_persistence, k);
	}
	return sum;
}

bool CloudParticleCluster::create(const CloudParticleData& particleData)
{
	if (particleData.m_count > MaxParticleCount)
	{
		log::error << L"Cloud particle cluster failed; " << particleData.m_count << L" particles, at most " << MaxParticleCount << Endl;
		return false;
	}

	Random random(5489);
	m_particles.resize(particleData.m_count);
	const Vector4& size = particleData.m_size;
	for (CloudParticle& particle : m_particles)
	{
		const float u = signedDraw(random);
		const float v = signedDraw(random);
		particle.position = (Vector4(u, noise(particleData, u, v), v, 1.0f) * size).asPoint();
		particle.speed = unitDraw(random) * 0.2f + 0.05f;
		particle.radius = unitDraw(random) * particleData.m_radiusRange + particleData.m_radiusMin;
		particle.radius2 = particle.radius;
		particle.rotation = (unitDraw(random) * 2.0f - 1.0f) * Pi;
		particle.angularSpeed = (unitDraw(random) * 2.0f - 1.0f) * 0.2f;
		particle.variant = int32_t(unitDraw(random) * 4.0f);
	}

	// Positions spread over the whole size on x and z, drift wraps within it on x, and the noise
	// may lift particles beyond it on y: the box is the full size grown to every particle, each
	// widened by twice the largest radius (a turned quad reaches radius × √2).
	const float e = (particleData.m_radiusMin + particleData.m_radiusRange) * 2.0f;
	const Vector4 margin(e, e, e, 0.0f);
	const Vector4 extent(std::abs(size.x), std::abs(size.y), std::abs(size.z), 0.0f);
	m_boundingBox = Aabb((-extent - margin).asPoint(), (extent + margin).asPoint());
	for (const CloudParticle& particle : m_particles)
	{
		m_boundingBox.grow((particle.position - margin).asPoint());
		m_boundingBox.grow((particle.position + margin).asPoint());
	}
	return true;
}

void CloudParticleCluster::update(const CloudParticleData& particleData, float deltaTime)
{
	const float sizeX = particleData.m_size.x;
	for (CloudParticle& particle : m_particles)
	{
		particle.position.x += particle.speed * deltaTime;
		if (sizeX <= particle.position.x)
			particle.position.x = -sizeX;
		particle.rotation += particle.angularSpeed * deltaTime;
	}
}

}
