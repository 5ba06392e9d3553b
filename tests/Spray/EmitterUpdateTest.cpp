/*
 * Checks how an emitter instance turns rate and time into particles, ages, warms up and bounds
 * them, and how an effect instance schedules its layers on top of that. Many tests plug in a
 * source that logs its calls and adds just what it was asked for, so the log shows the emitter's
 * decisions by themselves. A test passes a context with a step and a seed to update(), with flags
 * for emitting and for a burst, and then reads the log or the particles. Many steps are binary
 * fractions, which lets times and positions be compared exactly.
 */
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include "Spray/EffectInstance.h"
#include "Spray/EffectLayerInstance.h"
#include "Spray/Modifiers/IntegrateModifier.h"
#include "Spray/PointSet.h"
#include "Spray/Sources/PointSetSource.h"
#include "SprayTestSupport.h"

namespace korvane::spray::test
{
namespace
{

//! Adds the particles asked for and notes the step and count of every call.
class RecordingSource : public Source
{
public:
	explicit RecordingSource(float rate) { setRate(rate); }

	// Logs before adding, so a request for zero leaves an entry too. Within a call the particles
	// sit at x = 0, 1, 2 and so on, which identifies them after others are removed, and they have
	// a velocity of 1 up. The random value shows which generator the context carried, and the life
	// of 100 s outlasts these runs unless a test shortens it.
	void emit(EmitterUpdateContext& context, const Transform&, uint32_t count, EmitterInstance* emitterInstance) const override
	{
		steps.push_back(context.deltaTime);
		counts.push_back(count);
		for (uint32_t i = 0; i < count; ++i)
		{
			Point point = particle(Vector4(float(i), 0.0f, 0.0f, 1.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f));
			point.random = context.random.nextFloat();
			point.maxAge = 100.0f;
			emitterInstance->addPoint(point);
		}
	}

	// Mutable because emit() is const. Entry i of both lists belongs to the same call, so their
	// size is the number of calls.
	mutable std::vector<float> steps;
	mutable std::vector<uint32_t> counts;
};

// The fixed default seed makes runs repeatable; a test that compares generators passes its own
// seeds.
EmitterUpdateContext contextOf(float deltaTime, uint32_t seed = 5489)
{
	EmitterUpdateContext context;
	context.deltaTime = deltaTime;
	context.random = Random(seed);
	return context;
}

}

TEST(EmitterUpdateTest, BurstsAskForTheRateTruncatedAndCappedAt3000)
{
	// The negative, NaN and infinite rates matter because converting such a float straight to an
	// unsigned integer is undefined in C++.
	const struct
	{
		float rate;
		uint32_t asked;
	} cases[] = { { 5000.0f, 3000 }, { 3000.0f, 3000 }, { 2.9f, 2 }, { 1.0f, 1 }, { 0.5f, 0 }, { 0.0f, 0 }, { -4.0f, 0 },
		{ std::numeric_limits<float>::quiet_NaN(), 0 }, { std::numeric_limits<float>::infinity(), 3000 } };
	for (const auto& c : cases)
	{
		Ref<RecordingSource> source = new RecordingSource(c.rate);
		Ref<EmitterInstance> instance = new EmitterInstance(emitterWith(source));
		EmitterUpdateContext context = contextOf(1.0f / 60.0f);
		instance->update(context, Transform::identity(), true, true);
		// A burst calls the source even when it asks for nothing.
		ASSERT_EQ(1u, source->counts.size()) << c.rate;
		EXPECT_EQ(c.asked, source->counts[0]) << c.rate;
		EXPECT_EQ(c.asked, instance->getPoints().size()) << c.rate;
	}
}

TEST(EmitterUpdateTest, ContinuousEmissionFollowsTheRateAtMostEightPerUpdate)
{
	// Counts are differences of truncated running totals. At 80 per second the totals 2.5, 5, 7.5
	// and 10 become 2, 5, 7 and 10, which gives 2, 3, 2, 3. At 20 per second the totals 0.625,
	// 1.25, 1.875 and 2.5 bring one particle in the second and one in the fourth update, so the
	// log has two entries for four updates.
	const struct
	{
		float rate;
		float deltaTime;
		uint32_t updates;
		std::vector<uint32_t> asked;
	} cases[] = {
		// 8.33 wanted per update: always the cap.
		{ 1000.0f, 1.0f / 120.0f, 6, { 8, 8, 8, 8, 8, 8 } },
		// 16.7 wanted per update: the cap, the rest carried as a growing deficit.
		{ 1000.0f, 1.0f / 60.0f, 4, { 8, 8, 8, 8 } },
		// 2.5 per update: whole particles as the total time passes them.
		{ 80.0f, 0.03125f, 4, { 2, 3, 2, 3 } },
		// A source is not called in updates that want nothing.
		{ 20.0f, 0.03125f, 4, { 1, 1 } },
		{ 0.0f, 0.1f, 3, {} },
		{ -10.0f, 0.1f, 3, {} },
		{ std::numeric_limits<float>::quiet_NaN(), 0.1f, 3, {} },
		{ std::numeric_limits<float>::infinity(), 0.1f, 2, { 8, 8 } },
	};
	for (const auto& c : cases)
	{
		Ref<RecordingSource> source = new RecordingSource(c.rate);
		Ref<EmitterInstance> instance = new EmitterInstance(emitterWith(source));
		EmitterUpdateContext context = contextOf(c.deltaTime);
		runUpdates(instance, context, c.updates, true, false);
		EXPECT_EQ(c.asked, source->counts) << c.rate << " at " << c.deltaTime;
	}

	// One second at 60 updates per second with 1000 per second gives 480.
	Ref<RecordingSource> source = new RecordingSource(1000.0f);
	Ref<EmitterInstance> instance = new EmitterInstance(emitterWith(source));
	EmitterUpdateContext context = contextOf(1.0f / 60.0f);
	runUpdates(instance, context, 60, true, false);
	EXPECT_EQ(480u, instance->getEmitted());
}

// Emitting ahead of the rate leaves no deficit: the count is not read as unsigned and re-emitted.
TEST(EmitterUpdateTest, PointSetAheadOfTheRateWaitsForTheRateToCatchUp)
{
	Ref<PointSet> pointSet = new PointSet();
	for (int i = 0; i < 50; ++i)
		pointSet->addPoint({ Vector4(float(i), 0, 0, 1), Vector4(0, 1, 0, 0), Vector4(1, 0, 0, 1) });
	Ref<PointSetSource> source = new PointSetSource();
	source->setRate(10.0f);
	source->ranges().age = Range(100.0f, 100.0f);
	source->setPointSet(resource::ResourceRef<PointSet>(pointSet.ptr()));
	Ref<EmitterInstance> instance = new EmitterInstance(emitterWith(source));

	// 10 per second at 0.1 s: the first particle is due at the first update, which emits all 50;
	// the 51st is due after 5.1 s.
	EmitterUpdateContext context = contextOf(0.1f);
	const std::vector<uint32_t> counts = runUpdates(instance, context, 60, true, false);
	for (uint32_t i = 0; i < 50; ++i)
		EXPECT_EQ(50u, counts[i]) << "update " << i;
	// Index 51 is the update at 5.2 s, one past the due time, which leaves room for rounding in
	// the summed steps of 0.1 s. A third set would be due only after 10.1 s, beyond the 6 s run
	// here.
	EXPECT_EQ(100u, counts[51]);
	EXPECT_EQ(100u, instance->getEmitted());
	// The point's colour, not white.
	EXPECT_EQ(Vector4(1, 0, 0, 1), instance->getPoints()[0].color);
}

TEST(EmitterUpdateTest, BurstWithAPointSetEmitsTheWholeSetOnceEvenAtRateZero)
{
	Ref<PointSet> pointSet = new PointSet();
	for (int i = 0; i < 7; ++i)
		pointSet->addPoint({ Vector4(0, float(i), 0, 1), Vector4(0, 1, 0, 0), Vector4(1, 1, 1, 1) });
	Ref<PointSetSource> source = new PointSetSource();
	// No rate is set: in a burst the size of the set decides. Three updates still give 7 particles
	// and not 21, because the first one spends the burst.
	source->setPointSet(resource::ResourceRef<PointSet>(pointSet.ptr()));
	Ref<Effect> effect = oneLayerEffect(emitterWith(source), 0.0f, 0.0f);
	Ref<EffectInstance> instance = effect->createInstance();
	EmitterUpdateContext context = contextOf(0.1f);
	for (int i = 0; i < 3; ++i)
		instance->update(context, Transform::identity(), true);
	EXPECT_EQ(7u, instance->getLayers()[0]->getEmitterInstance()->getEmitted());
}

TEST(EmitterUpdateTest, WarmUpSimulatesWholeTenthsThenTheRemainder)
{
	// The rest after the whole tenths becomes one shorter last step. A rest as small as 5e-7 is
	// dropped, so rounding in 0.3 adds no fourth step.
	const struct
	{
		float warmUp;
		std::vector<float> steps;
	} cases[] = {
		{ 0.25f, { 0.1f, 0.1f, 0.05f } },
		{ 0.2f, { 0.1f, 0.1f } },
		{ 0.3f, { 0.1f, 0.1f, 0.1f } },
		{ 0.05f, { 0.05f } },
		{ 5e-7f, {} },
		{ 0.0f, {} },
		{ -1.0f, {} },
		{ std::numeric_limits<float>::quiet_NaN(), {} },
	};
	for (const auto& c : cases)
	{
		// The high rate makes each warm-up step want particles, 50 even in the step of 0.05 s.
		// With a low rate some steps would want none, the source would not be called and the log
		// would miss them.
		Ref<RecordingSource> source = new RecordingSource(1000.0f);
		Ref<Emitter> emitter = emitterWith(source);
		emitter->setWarmUp(c.warmUp);
		Ref<EmitterInstance> instance = new EmitterInstance(emitter);

		// The update that triggers the warm-up does not emit itself: only the warm-up steps call the source.
		EmitterUpdateContext context = contextOf(1.0f / 60.0f);
		instance->update(context, Transform::identity(), false, false);
		instance->sync();
		ASSERT_EQ(c.steps.size(), source->steps.size()) << c.warmUp;
		for (size_t i = 0; i < c.steps.size(); ++i)
			EXPECT_NEAR(c.steps[i], source->steps[i], 1e-6f) << c.warmUp << " step " << i;

		// Once per instance.
		instance->update(context, Transform::identity(), true, false);
		// The one added entry has the update's own step; a repeated warm-up would have logged its
		// tenths again.
		EXPECT_EQ(c.steps.size() + 1, source->steps.size()) << c.warmUp;
		EXPECT_FLOAT_EQ(1.0f / 60.0f, source->steps.back()) << c.warmUp;
	}
}

TEST(EmitterUpdateTest, WarmUpDrawsFromItsOwnGeneratorSoInstancesWarmUpAlike)
{
	Ref<RecordingSource> source = new RecordingSource(100.0f);
	Ref<Emitter> emitter = emitterWith(source);
	emitter->setWarmUp(0.5f);
	Ref<EmitterInstance> first = new EmitterInstance(emitter);
	Ref<EmitterInstance> second = new EmitterInstance(emitter);
	// The seeds differ on purpose: if the warm-up drew from the caller's generator, the random
	// values compared below would differ too.
	EmitterUpdateContext a = contextOf(1.0f / 60.0f, 1);
	EmitterUpdateContext b = contextOf(1.0f / 60.0f, 2);
	first->update(a, Transform::identity(), false, false);
	second->update(b, Transform::identity(), false, false);
	first->sync();
	second->sync();
	// Five steps of 0.1 s at 100 per second, eight each at most.
	ASSERT_EQ(40u, first->getPoints().size());
	ASSERT_EQ(first->getPoints().size(), second->getPoints().size());
	for (uint32_t i = 0; i < first->getPoints().size(); ++i)
		EXPECT_EQ(first->getPoints()[i].random, second->getPoints()[i].random) << i;
}

TEST(EmitterUpdateTest, AgeingRemovesAParticleWhoseAgeReachesItsLifeSpan)
{
	Ref<RecordingSource> source = new RecordingSource(3.0f);
	Ref<EmitterInstance> instance = new EmitterInstance(emitterWith(source));
	// Quarters are exact in binary, so ages meet the life spans of 0.25 and 0.5 exactly and the
	// case of equality is tested.
	EmitterUpdateContext context = contextOf(0.25f);
	instance->update(context, Transform::identity(), true, true);
	ASSERT_EQ(3u, instance->getPoints().size());

	// Life spans 0.5, 2 and 0.25: the first and the last go, the survivor is moved into the hole.
	auto& points = const_cast<AlignedArray<Point>&>(instance->getPoints());
	// The source gives its particles one common life, so the test writes different ones through
	// the const view, before the next update.
	points[0].maxAge = 0.5f;
	points[1].maxAge = 2.0f;
	points[2].maxAge = 0.25f;
	// Brings the age to 0.25, which removes only the particle at x = 2. The next update brings
	// 0.5, removes x = 0 and leaves x = 1 at index 0.
	instance->update(context, Transform::identity(), false, false);
	instance->sync();
	ASSERT_EQ(2u, instance->getPoints().size());
	EXPECT_EQ(0.0f, instance->getPoints()[0].position.x);
	EXPECT_EQ(1.0f, instance->getPoints()[1].position.x);
	instance->update(context, Transform::identity(), false, false);
	instance->sync();
	ASSERT_EQ(1u, instance->getPoints().size());
	EXPECT_EQ(1.0f, instance->getPoints()[0].position.x);
	EXPECT_EQ(0.5f, instance->getPoints()[0].age);
}

TEST(EmitterUpdateTest, ModifiersRunOnlyOnFourOrMoreSurvivorsAndNotOnNewParticles)
{
	// Three is just below the limit and four is on it; nine leaves one particle beyond two groups
	// of four, which has to move as well.
	for (uint32_t burst : { 3u, 4u, 9u })
	{
		Ref<RecordingSource> source = new RecordingSource(float(burst));
		Ref<Emitter> emitter = emitterWith(source);
		emitter->addModifier(new IntegrateModifier(1.0f));
		Ref<EmitterInstance> instance = new EmitterInstance(emitter);
		EmitterUpdateContext context = contextOf(0.5f);

		instance->update(context, Transform::identity(), true, true);
		instance->sync();
		for (const Point& point : instance->getPoints())
			EXPECT_EQ(0.0f, point.position.y) << burst << ": new particles are left for the next update";

		instance->update(context, Transform::identity(), false, false);
		instance->sync();
		// A survivor moves by velocity times step, 1 * 0.5 = 0.5, in the second update only.
		const float expected = burst >= 4 ? 0.5f : 0.0f;
		for (const Point& point : instance->getPoints())
			EXPECT_EQ(expected, point.position.y) << burst;
	}
}

TEST(EmitterUpdateTest, BoundingBoxHoldsTheParticlesExtrapolatedSixteenUpdatesAhead)
{
	Ref<RecordingSource> source = new RecordingSource(1.0f);
	Ref<EmitterInstance> instance = new EmitterInstance(emitterWith(source));
	EmitterUpdateContext context = contextOf(0.125f);
	instance->update(context, Transform::identity(), true, true);
	// Wherever the phase starts, sixteen more updates refresh the box once with the particle in it.
	for (int i = 0; i < 16; ++i)
		instance->update(context, Transform::identity(), false, false);
	// No modifier moves the particle, so it stays at y = 0 and the box shows the extrapolation
	// alone: 16 * 0.125 s at 1 per second is 2. The lower and upper y agree, so the particle's
	// size adds nothing.
	const Aabb& box = instance->getBoundingBox();
	ASSERT_FALSE(box.empty());
	EXPECT_EQ(0.0f, box.mn.x);
	EXPECT_EQ(2.0f, box.mn.y);
	EXPECT_EQ(2.0f, box.mx.y);
}

TEST(EmitterUpdateTest, EmitterWithoutSourceNeverEmitsNorAdvancesItsTime)
{
	// An emitter as constructed has no source, and update() has to cope with that even when asked
	// to emit.
	Ref<EmitterInstance> instance = new EmitterInstance(new Emitter());
	EmitterUpdateContext context = contextOf(0.1f);
	runUpdates(instance, context, 3, true, false);
	EXPECT_EQ(0.0f, instance->getTotalTime());
	EXPECT_EQ(0u, instance->getPoints().size());
}

TEST(EffectInstanceTest, LoopingDropsTheExcessAtTheLoopEnd)
{
	Ref<Effect> effect = new Effect();
	effect->setLoop(1.0f, 3.0f);
	Ref<EffectInstance> instance = effect->createInstance();
	EmitterUpdateContext context = contextOf(2.9f);
	instance->update(context, Transform::identity(), true);
	EXPECT_FLOAT_EQ(2.9f, instance->getTime());
	// 2.9 + 0.12 = 3.02 passes the loop end, and the time becomes exactly the loop start, not
	// 1.02.
	context.deltaTime = 0.12f;
	instance->update(context, Transform::identity(), true);
	EXPECT_EQ(1.0f, instance->getTime());

	// loopEnd equal to loopStart: no looping.
	Ref<Effect> flat = new Effect();
	// Treated as a loop, an empty span would throw the time back to 2; instead it runs on to 5.
	flat->setLoop(2.0f, 2.0f);
	Ref<EffectInstance> flatInstance = flat->createInstance();
	context.deltaTime = 5.0f;
	flatInstance->update(context, Transform::identity(), true);
	EXPECT_EQ(5.0f, flatInstance->getTime());
}

TEST(EffectInstanceTest, ContinuousLayerEmitsInItsSpanAndAgesAfterIt)
{
	Ref<RecordingSource> source = new RecordingSource(100.0f);
	// The span from 0.25 to 0.5 is compared with the time after the step, both ends included. The
	// first update reaches 0.125 and falls before it; the next three reach 0.25, 0.375 and 0.5 and
	// emit.
	Ref<Effect> effect = oneLayerEffect(emitterWith(source), 0.25f, 0.25f);
	Ref<EffectInstance> instance = effect->createInstance();
	EmitterInstance* emitterInstance = instance->getLayers()[0]->getEmitterInstance();
	EmitterUpdateContext context = contextOf(0.125f);

	instance->update(context, Transform::identity(), true);
	EXPECT_EQ(0.0f, emitterInstance->getTotalTime()) << "before the start the emitter is not touched";
	EXPECT_TRUE(source->counts.empty());
	for (int i = 0; i < 3; ++i)
		instance->update(context, Transform::identity(), true);
	EXPECT_EQ(0.375f, emitterInstance->getTotalTime());
	const size_t calls = source->counts.size();
	// Each of these updates wants 12.5 particles, so none passes without a call and the calls
	// count the emitting updates.
	EXPECT_EQ(3u, calls);
	for (int i = 0; i < 3; ++i)
		instance->update(context, Transform::identity(), true);
	EXPECT_EQ(calls, source->counts.size()) << "after the end the particles only age";
	// The first particle is born with age 0 in the second update and ages in the five after it: 5
	// * 0.125 = 0.625.
	EXPECT_EQ(0.625f, emitterInstance->getPoints()[0].age);
}

TEST(EffectInstanceTest, DisabledBurstFiresOnceWithoutParticlesAndNotAgain)
{
	Ref<RecordingSource> source = new RecordingSource(10.0f);
	Ref<Effect> effect = oneLayerEffect(emitterWith(source), 0.0f, 0.0f);
	Ref<EffectInstance> instance = effect->createInstance();
	EmitterUpdateContext context = contextOf(0.1f);
	instance->update(context, Transform::identity(), false);
	instance->update(context, Transform::identity(), true);
	instance->update(context, Transform::identity(), true);
	// A disabled burst does not reach the source at all, unlike an enabled one with a rate below
	// 1, which calls it with a count of zero.
	EXPECT_TRUE(source->counts.empty());
	EXPECT_EQ(0u, instance->getLayers()[0]->getEmitterInstance()->getEmitted());

	// Enabled, it fires exactly once.
	Ref<RecordingSource> enabledSource = new RecordingSource(10.0f);
	Ref<EffectInstance> enabled = oneLayerEffect(emitterWith(enabledSource), 0.0f, 0.0f)->createInstance();
	for (int i = 0; i < 3; ++i)
		enabled->update(context, Transform::identity(), true);
	// The braces make a list with the single entry 10, meaning one call for ten particles;
	// parentheses would make ten zeros.
	EXPECT_EQ(std::vector<uint32_t>{ 10 }, enabledSource->counts);
}

TEST(EffectInstanceTest, BoundingBoxJoinsTheLayersBoxes)
{
	Ref<RecordingSource> near = new RecordingSource(1.0f);
	Ref<RecordingSource> far = new RecordingSource(2.0f);
	Ref<Effect> effect = new Effect();
	effect->addLayer(new EffectLayer(0.0f, 0.0f, emitterWith(near)));
	effect->addLayer(new EffectLayer(0.0f, 0.0f, emitterWith(far)));
	Ref<EffectInstance> instance = effect->createInstance();
	EmitterUpdateContext context = contextOf(1.0f / 16.0f);
	// The first update fires both bursts, and the 16 after it refresh the box of each layer once,
	// whatever its phase.
	for (int i = 0; i < 17; ++i)
		instance->update(context, Transform::identity(), true);
	const Aabb& box = instance->getBoundingBox();
	ASSERT_FALSE(box.empty());
	// Particles at x 0 (both) and 1 (the second), moving 1 up per second: 1 ahead after 16 updates.
	EXPECT_EQ(Vector4(0, 1, 0, 0), box.mn.asDirection());
	EXPECT_EQ(Vector4(1, 1, 0, 0), box.mx.asDirection());
}

}
