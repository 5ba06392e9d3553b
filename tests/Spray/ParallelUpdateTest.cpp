#include <memory>
#include <gtest/gtest.h>
#include "Spray/Modifiers/DragModifier.h"
#include "Spray/Modifiers/GravityModifier.h"
#include "Spray/Modifiers/IntegrateModifier.h"
#include "Spray/Modifiers/PlaneCollisionModifier.h"
#include "Spray/Modifiers/SizeModifier.h"
#include "Spray/Modifiers/VortexModifier.h"
#include "Spray/Sources/SphereSource.h"
#include "SprayTestSupport.h"

namespace korvane::spray::test
{
namespace
{

//! An emitter of four bursts of 2,500 particles, then eight more per update, with every kind of modifier.
Ref<Emitter> busyEmitter()
{
	Ref<SphereSource> source = new SphereSource();
	source->setRate(2500.0f);
	source->ranges().velocity = Range(0.5f, 4.0f);
	source->ranges().angularVelocity = Range(-2.0f, 2.0f);
	// Some die from 8 s on, so removal moves particles between the jobs' ranges.
	source->ranges().age = Range(8.0f, 40.0f);
	source->ranges().mass = Range(0.5f, 2.0f);
	Ref<Emitter> emitter = emitterWith(source);
	emitter->addModifier(new GravityModifier(Vector4(0, -9.81f, 0, 0), false));
	emitter->addModifier(new VortexModifier(Vector4(0, 1, 0, 0), 2.0f, 0.5f, 1.5f, -0.25f, false));
	emitter->addModifier(new DragModifier(0.1f, 0.2f));
	emitter->addModifier(new PlaneCollisionModifier(0.8f));
	emitter->addModifier(new SizeModifier(0.05f));
	emitter->addModifier(new IntegrateModifier(1.0f));
	return emitter;
}

//! Two instances of the busy emitter, one on the jobs and one on the calling thread, each with its own context.
struct Twins
{
	Ref<Emitter> emitter = busyEmitter();
	Ref<EmitterInstance> jobs = new EmitterInstance(emitter);
	Ref<EmitterInstance> single = new EmitterInstance(emitter);
	EmitterUpdateContext jobsContext;
	EmitterUpdateContext singleContext;

	Twins()
	{
		single->setSingleThreaded(true);
		jobsContext.deltaTime = singleContext.deltaTime = 1.0f / 60.0f;
	}

	//! Joins the jobs; the count of particles that differ in any bit, or -1 when the counts differ.
	int64_t differences()
	{
		jobs->sync();
		const AlignedArray<Point>& a = jobs->getPoints();
		const AlignedArray<Point>& b = single->getPoints();
		if (a.size() != b.size())
			return -1;
		int64_t different = 0;
		for (uint32_t i = 0; i < a.size(); ++i)
			different += bitwiseEqual(a[i], b[i]) ? 0 : 1;
		return different;
	}
};

}

// The four jobs touch disjoint ranges and each particle is changed on its own, so splitting the
// work must not change a single bit; under ThreadSanitizer the run also shows the jobs race-free.
TEST(ParallelUpdateTest, FourJobsGiveExactlyTheParticlesOfOneThread)
{
	Twins twins;
	EmitterInstance* jobs = twins.jobs;
	EmitterInstance* single = twins.single;
	EmitterUpdateContext& jobsContext = twins.jobsContext;
	EmitterUpdateContext& singleContext = twins.singleContext;

	// The entity moves and turns every update; each job keeps the transform it was given.
	Transform transform(Vector4(0, 2, 0, 0), Quaternion::identity());
	for (int i = 0; i < 4; ++i)
	{
		jobs->update(jobsContext, transform, true, true);
		single->update(singleContext, transform, true, true);
	}
	for (int update = 0; update < 600; ++update)
	{
		transform = Transform(Vector4(0.01f * float(update), 2, 0, 0), Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.02f * float(update)));
		jobs->update(jobsContext, transform, true, false);
		single->update(singleContext, transform, true, false);
		if (update % 100 == 99)
		{
			jobs->sync();
			ASSERT_EQ(single->getPoints().size(), jobs->getPoints().size()) << "update " << update;
		}
	}
	EXPECT_EQ(0, twins.differences());
	EXPECT_GE(jobs->getPoints().size(), 10000u);
	EXPECT_TRUE(allFinite(jobs->getPoints()));
}

}

namespace korvane::spray::test
{

// The entity may move or go away before the next join: the jobs keep the transform of their update.
TEST(ParallelUpdateTest, JobsKeepTheTransformOfTheirUpdate)
{
	Twins twins;
	for (int update = 0; update < 30; ++update)
	{
		const Transform given(Vector4(float(update), 2, 0, 0), Quaternion::fromAxisAngle(Vector4(1, 0, 0, 0), 0.1f * float(update)));
		{
			auto moving = std::make_unique<Transform>(given);
			twins.jobs->update(twins.jobsContext, *moving, true, update < 4);
			// Moved, then gone, before the jobs are joined.
			*moving = Transform(Vector4(-100, -100, -100, 0), Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0), 2.0f));
		}
		twins.single->update(twins.singleContext, given, true, update < 4);
	}
	EXPECT_EQ(0, twins.differences());
	EXPECT_GT(twins.jobs->getPoints().size(), 7000u);
}

}
