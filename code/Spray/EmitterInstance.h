#pragma once

#include <cstdint>
#include "Core/Math/Aabb.h"
#include "Core/Math/Plane.h"
#include "Core/Math/Transform.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Job.h"
#include "Spray/EmitterUpdateContext.h"
#include "Spray/Point.h"

namespace korvane::spray
{

class Emitter;
class PointRenderer;

/*! The particles of one emitter. Each update warms up once, joins the modifier jobs of the
 * previous update, ages and removes particles, asks the source for new ones, refreshes the
 * bounding box every 16 updates and hands the modifiers to four jobs that run while the frame
 * goes on.
 *
 * Between an update and the next join (the next update, render or destruction) the jobs own the
 * point array; the owner must not touch it. Each job holds its own copy of the transform, so the
 * owner may move or drop its entity meanwhile.
 */
class EmitterInstance : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! At most this many particles are asked for per continuous update.
	static constexpr uint32_t MaxContinuousCount = 8;

	//! At most this many particles are asked for by a burst.
	static constexpr uint32_t MaxBurstCount = 3000;

	//! The bounding box is refreshed every this many updates.
	static constexpr uint32_t BoundingBoxPeriod = 16;

	explicit EmitterInstance(Emitter* emitter);

	//! Joins the jobs first.
	~EmitterInstance() override;

	void update(EmitterUpdateContext& context, const Transform& transform, bool emit, bool singleShot);

	//! Waits for the modifier jobs of the previous update.
	void sync();

	//! Appends a particle and counts it as emitted; the only way sources add particles.
	void addPoint(const Point& point);

	//! Joins the jobs, then draws the particles when the emitter's shader validates.
	void render(PointRenderer* pointRenderer, const Plane& cameraPlane);

	//! The particles; join the jobs before reading them between updates.
	const AlignedArray<Point>& getPoints() const { return m_points; }

	//! World space; needs no join.
	const Aabb& getBoundingBox() const { return m_boundingBox; }

	Emitter* getEmitter() const { return m_emitter; }

	//! Seconds of emitting time.
	float getTotalTime() const { return m_totalTime; }

	uint32_t getEmitted() const { return m_emitted; }

	/*! Runs the modifiers on the calling thread in one call over all particles instead of four
	 * jobs; for comparisons and measurements, the particles come out the same.
	 */
	void setSingleThreaded(bool singleThreaded) { m_singleThreaded = singleThreaded; }

private:
	class ModifierJob;

	Ref<Emitter> m_emitter;
	float m_totalTime = 0.0f;
	AlignedArray<Point> m_points;
	uint32_t m_emitted = 0;
	bool m_warm = false;
	Aabb m_boundingBox;
	uint32_t m_updateCount;
	Job m_jobs[4];
	bool m_singleThreaded = false;

	void warmUp(const Transform& transform);

	//! How many particles the source is asked for now.
	uint32_t emitCount(float rate, bool singleShot);

	//! Every modifier of the emitter, in order, over [first, end).
	void modify(float deltaTime, const Transform& transform, uint32_t first, uint32_t end);
};

}
