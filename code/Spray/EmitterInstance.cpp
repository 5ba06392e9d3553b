#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include "Core/Thread/Functor.h"
#include "Core/Thread/FunctorCache.h"
#include "Core/Thread/JobManager.h"
#include "Spray/Emitter.h"
#include "Spray/EmitterInstance.h"
#include "Spray/PointRenderer.h"

namespace korvane::spray
{
namespace
{

constexpr float WarmUpStep = 0.1f;

constexpr float MinimumStep = 1e-6f;

// A warm-up longer than this is cut short rather than stalling the first update.
constexpr float MaxWarmUp = 60.0f;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.spray.EmitterInstance", EmitterInstance, Object)

//! One quarter of the modifier work; holds the transform by value since the owner may move on.
class EmitterInstance::ModifierJob final : public Functor
{
public:
	ModifierJob(EmitterInstance* instance, const Transform& transform, float deltaTime, uint32_t first, uint32_t end)
	:	m_first(first)
	,	m_end(end)
	,	m_transform(transform)
	,	m_instance(instance)
	,	m_deltaTime(deltaTime)
	{
		static_assert(sizeof(ModifierJob) <= FunctorCache::BlockSize, "A functor must fit one pool block");
		static_assert(std::is_trivially_destructible_v<ModifierJob>, "A functor is released without its destructor");
	}

	void operator()() override { m_instance->modify(m_deltaTime, m_transform, m_first, m_end); }

private:
	uint32_t m_first;
	uint32_t m_end;
	Transform m_transform;
	EmitterInstance* m_instance;
	float m_deltaTime;
};

EmitterInstance::EmitterInstance(Emitter* emitter)
:	m_emitter(emitter)
,	m_updateCount(uint32_t(std::rand()) % BoundingBoxPeriod)
{
}

EmitterInstance::~EmitterInstance()
{
	sync();
}

void EmitterInstance::update(EmitterUpdateContext& context, const Transform& transform, bool emit, bool singleShot)
{
	if (!m_warm)
	{
		m_warm = true;
		warmUp(transform);
	}

	sync();

	const float deltaTime = context.deltaTime;

	// Ageing; a dead particle is replaced by the last one, which is then examined in its turn.
	uint32_t n = m_points.size();
	for (uint32_t i = 0; i < n;)
	{
		Point& point = m_points[i];
		point.age += deltaTime;
		if (point.age < point.maxAge)
		{
			++i;
			continue;
		}
		if (i >= --n)
			break;
		point = m_points[n];
	}
	m_points.resize(n);

	// Particles emitted below are left alone by the modifiers until the next update.
	const uint32_t survivors = n;

	Source* source = m_emitter->getSource();
	if (emit && source)
	{
		m_totalTime += deltaTime;
		const uint32_t count = emitCount(source->getRate(), singleShot);
		if (singleShot || count > 0)
			source->emit(context, transform, count, this);
	}

	if (m_updateCount++ % BoundingBoxPeriod == 0)
	{
		m_boundingBox = Aabb();
		const SimdScalar ahead(float(BoundingBoxPeriod) * deltaTime);
		for (const Point& point : m_points)
			m_boundingBox.grow(point.position + point.velocity * ahead);
	}

	if (survivors < 4)
		return;

	if (m_singleThreaded)
	{
		modify(deltaTime, transform, 0, survivors);
		return;
	}

	const uint32_t bounds[5] = { 0, survivors / 4, survivors * 2 / 4, survivors * 3 / 4, survivors };
	for (uint32_t i = 0; i < 4; ++i)
	{
		Functor* functor = new ModifierJob(this, transform, deltaTime, bounds[i], bounds[i + 1]);
		if (!functor)
		{
			// The functor pool ran dry: do this quarter here rather than not at all.
			modify(deltaTime, transform, bounds[i], bounds[i + 1]);
			continue;
		}
		m_jobs[i] = functor;
		JobManager::getInstance().add(m_jobs[i]);
	}
}

void EmitterInstance::sync()
{
	// Last first: the workers take the queue from its front, so the caller works on the quarters
	// that no worker has reached yet instead of spinning while they wait.
	for (int32_t i = 3; i >= 0; --i)
	{
		if (!m_jobs[i].isFinished())
			JobManager::getInstance().join(m_jobs[i]);
		m_jobs[i] = nullptr;
	}
}

void EmitterInstance::addPoint(const Point& point)
{
	m_points.push_back(point);
	++m_emitted;
}

void EmitterInstance::render(PointRenderer* pointRenderer, const Plane& cameraPlane)
{
	sync();
	if (m_points.empty() || !pointRenderer)
		return;
	resource::ResourceRef<render::Shader> shader = m_emitter->getShader();
	if (!shader.validate())
		return;
	pointRenderer->render(shader.get(), cameraPlane, m_points, m_emitter->getMiddleAge());
}

void EmitterInstance::warmUp(const Transform& transform)
{
	const float warmUp = std::min(m_emitter->getWarmUp(), MaxWarmUp);
	if (!(warmUp >= MinimumStep))
		return;

	// A private generator, so that every instance of the emitter warms up alike.
	EmitterUpdateContext context;
	context.deltaTime = WarmUpStep;

	// Whole steps counted rather than subtracted, so 0.3 s is three steps and no sliver.
	const uint32_t steps = uint32_t(std::floor(warmUp / WarmUpStep + 1e-4f));
	for (uint32_t i = 0; i < steps; ++i)
		update(context, transform, true, false);

	const float remainder = warmUp - float(steps) * WarmUpStep;
	if (remainder >= MinimumStep)
	{
		context.deltaTime = remainder;
		update(context, transform, true, false);
	}
}

uint32_t EmitterInstance::emitCount(float rate, bool singleShot)
{
	// Rates that are negative, zero or not a number ask for nothing.
	if (singleShot)
	{
		if (!(rate >= 1.0f))
			return 0;
		return rate >= float(MaxBurstCount) ? MaxBurstCount : uint32_t(rate);
	}

	const float wanted = rate * m_totalTime;
	if (!(wanted >= 1.0f))
		return 0;
	const uint64_t whole = wanted >= 1.8e19f ? UINT64_MAX : uint64_t(wanted);

	// Emitting ahead of the rate (a point set emits whole) leaves no deficit to make up.
	if (whole <= m_emitted)
		return 0;
	return uint32_t(std::min<uint64_t>(whole - m_emitted, MaxContinuousCount));
}

void EmitterInstance::modify(float deltaTime, const Transform& transform, uint32_t first, uint32_t end)
{
	const SimdScalar dt(deltaTime);
	for (Modifier* modifier : m_emitter->getModifiers())
	{
		if (modifier)
			modifier->update(dt, transform, m_points, first, end);
	}
}

}
