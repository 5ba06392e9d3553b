#include <algorithm>
#include <cstdint>
#include <string>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashMoviePlayer.h"
#include "HeavyRoots.h"
#include "LeftoverSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// What the teardown of a heavy movie leaves to later frames is destroyed on no other movie's script
// time: a light movie played right after it runs every frame to its end. Neither the teardown nor the
// frame starts after it pass their slices by more than a small step, however large one object is.

namespace
{

//! Pushes the variable's value.
Asm& pushVar(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! while (counter < count) { ... : the loop's head, leaving to `end`.
Asm& loopHead(Asm& a, const std::string& top, const char* counter, float count, const std::string& end)
{
	a.label(top);
	return pushVar(a, counter).push({ Asm::num(count) }).op(op::Less2).op(op::Not).ifTrue(end);
}

//! counter++, then back to the loop's head.
Asm& loopTail(Asm& a, const std::string& top, const char* counter)
{
	pushVar(a.push({ Asm::str(counter) }), counter).op(op::Increment).op(op::SetVariable);
	return a.jump(top);
}

//! Clips the heavy movie attaches, each naming itself.
constexpr int32_t c_clips = 3000;

//! Objects of the heavy movie's cycle: more than its end collects at once, so it is left to later frames.
constexpr int32_t c_links = int32_t(ActionContext::c_objectsCollectedAtEnd) + 24000;

/*! Attaches c_clips clips of the exported "clip", each with m.self = m; then c = {next: c} c_links
 * times, the first link closing the cycle; done = true.
 */
Movie heavyMovie()
{
	Asm a;
	a.push({ Asm::str("i"), Asm::num(0) }).op(op::SetVariable);
	loopHead(a, "attach", "i", float(c_clips), "attached");
	a.push({ Asm::str("m") });
	pushVar(a, "i").push({ Asm::num(1) }).op(op::Add2);
	pushVar(a.push({ Asm::str("c") }), "i").op(op::Add2).push({ Asm::str("clip"), Asm::num(3) });
	pushVar(a, "this").push({ Asm::str("attachMovie") }).op(op::CallMethod).op(op::SetVariable);
	pushVar(pushVar(a, "m").push({ Asm::str("self") }), "m").op(op::SetMember);
	loopTail(a, "attach", "i");
	a.label("attached");
	a.push({ Asm::str("first"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
	pushVar(a.push({ Asm::str("c") }), "first").op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(1) }).op(op::SetVariable);
	loopHead(a, "link", "n", float(c_links), "linked");
	pushVar(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	loopTail(a, "link", "n");
	a.label("linked");
	pushVar(pushVar(a, "first").push({ Asm::str("next") }), "c").op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	return movieOfFrames({ defineSprite(2, 1, { showFrame() }), exportAssets({ { 2, "clip" } }), doActions(a), showFrame() }, 1);
}

//! Objects the light movie makes each frame.
constexpr int32_t c_lightObjects = 200;

//! Each frame, its onEnterFrame makes c_lightObjects small objects in an array, letting go of the frame before's, and counts the frame.
Movie lightMovie()
{
	Asm a;
	a.push({ Asm::str("frames"), Asm::num(0) }).op(op::SetVariable);
	pushVar(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.push({ Asm::str("t"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.push({ Asm::str("j"), Asm::num(0) }).op(op::SetVariable);
	loopHead(a, "make", "j", float(c_lightObjects), "made");
	a.push({ Asm::str("v") });
	pushVar(a, "j").push({ Asm::num(1) }).op(op::InitObject).push({ Asm::num(1) });
	pushVar(a, "t").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	loopTail(a, "make", "j");
	a.label("made");
	a.push({ Asm::str("frames") });
	pushVar(a, "frames").op(op::Increment).op(op::SetVariable);
	a.endFunction().op(op::SetMember);
	return movieOfFrames({ doActions(a), showFrame() }, 1);
}

/*! Seconds each object of the ended movies destroyed counts for on the light movie's clock: a
 * hundred destroyed within one of its frames' budgets use up the budget's time.
 */
constexpr double c_secondsPerObject = ActionVM1::c_timeBudget / 100.0;

/* The teardown left its objects to later frames, which destroyed them inside the next movie's
 * budget: at the frame's start within its script time, and a few more for each object its scripts
 * made. A light movie after a heavy one was stopped for running out of time in its first frames.
 * Its script time is measured here on a clock that moves only when an object an ended movie left is
 * destroyed, so it is stopped if any of them is destroyed on its time: none is, though all of them
 * go over its frames.
 */
TEST(TeardownLeftoversTest, ALightMovieAfterAHeavyTeardownIsNeverStopped)
{
	const int32_t before = settledLeftovers();
	{
		PlayedMovie heavy(heavyMovie());
		ASSERT_TRUE(stepUntil(heavy, [&] { return isDone(heavy); }));
		ASSERT_GE(heavy.player->getContext()->getObjectCount(), c_clips + c_links);
	}
	const int32_t left = ActionContext::getLeftObjectCount();
	ASSERT_GE(left, before + c_links);

	int32_t destroyed = 0;
	PlayedMovie light(lightMovie());
	checkedCast<ActionVM1>(light.player->getActionVM())->setClock([&destroyed, left] {
		destroyed = std::max(destroyed, left - ActionContext::getLeftObjectCount());
		return double(destroyed) * c_secondsPerObject;
	});
	int32_t frames = 0;
	for (; frames < c_frameCeiling && ActionContext::getLeftObjectCount() > before; ++frames)
	{
		light.step();
		ASSERT_EQ(light.warnings, Lines{}) << frames;
	}
	EXPECT_LE(ActionContext::getLeftObjectCount(), before);
	for (int32_t i = 0; i < 10; ++i, ++frames)
	{
		light.step();
		ASSERT_EQ(light.warnings, Lines{}) << frames;
	}
	// Every frame ran its onEnterFrame to its end (the first may have run before it was set).
	ActionValue counted;
	ASSERT_TRUE(light.root()->getMember(L"frames", counted));
	EXPECT_GE(counted.asNumber(), double(frames - 1));
	EXPECT_LE(counted.asNumber(), double(frames));
}

//! Seconds the test's clock moves at each look at the release time: a frame start's share is 20 looks, a teardown's 30.
constexpr double c_secondsPerLook = 0.001;

/*! Work done between two looks at the release time, on a clock that moves at each look: the members
 * and elements the movie's objects let go of, and the units of the collections of cycles.
 */
class SliceWork
{
public:
	explicit SliceWork(ActionContext* context)
	:	m_context(context)
	,	m_held(held())
	,	m_collected(ActionContext::getCollectionWork())
	{
		ActionObject::ReleaseTime::setClock([this] { return look(); });
	}

	~SliceWork()
	{
		ActionObject::ReleaseTime::setClock({});
	}

	SliceWork(const SliceWork&) = delete;

	SliceWork& operator=(const SliceWork&) = delete;

	//! The most work done between two looks.
	uint64_t largest() const { return m_largest; }

private:
	uint64_t held() const { return m_context->getMemberCount() + m_context->getElementCount(); }

	double look()
	{
		const uint64_t held = this->held();
		const uint64_t collected = ActionContext::getCollectionWork();
		m_largest = std::max(m_largest, (m_held > held ? m_held - held : 0) + (collected - m_collected));
		m_held = held;
		m_collected = collected;
		return double(++m_looks) * c_secondsPerLook;
	}

	const Ref<ActionContext> m_context;
	uint64_t m_held;
	uint64_t m_collected;
	uint64_t m_largest = 0;
	int64_t m_looks = 0;
};

//! Frame starts enough to destroy and collect what the largest movie left, one share each.
constexpr int32_t c_frameStarts = 100000;

/*! The work between two looks that passes no slice by more than a small step: a piece of a large
 * object, an object of a piece or fewer, or what a collection looks at between two looks.
 */
constexpr uint64_t c_smallStep = 8 * ActionObject::c_referencesPerPiece;

struct BoundCase
{
	const char* name;
	Bound bound;
	//! The large objects of the case, fewer in sanitizer builds, each as large: the pieces are the same.
	int32_t objects;
};

const BoundCase c_boundCases[] = {
	{ "elements", Bound::Elements, 0 },
	{ "members", Bound::Members, korvane::test::SanitizerBuild ? 8 : 30 },
	{ "properties and elements", Bound::PropertiesAndElements, korvane::test::SanitizerBuild ? 7 : 27 },
};

class TeardownSliceTest : public testing::TestWithParam<BoundCase>
{
};

/* Destroying a movie at a bound did its work an object at a time: an array of 950,000 elements, or an
 * object of 65,536 members, was destroyed, and at the frame starts after looked at by the collection
 * of the leftovers, as one step, which passed the teardown's and the frame starts' slices by over
 * 100 ms. Both go through a large object in pieces now, and stop inside it when their slice is spent:
 * counted on a clock that moves at each look at the slice, no two looks are more than a small step
 * apart, while the teardown leaves what it had no slice for, and later frame starts free it all.
 */
TEST_P(TeardownSliceTest, NoSliceIsPassedByMoreThanAStep)
{
	settledLeftovers();
	PlayedMovie played(movieOfFrames({ showFrame() }, 1));
	played.step();
	const Ref<ActionContext> context = played.player->getContext();
	{
		const ActionContext::ObjectScope scope(context);
		hangAtTheBound(played.root(), GetParam().bound, GetParam().objects);
	}
	ASSERT_EQ(played.warnings, Lines{});

	bool drained = false;
	{
		const SliceWork work(context);
		played.player->destroy();
		EXPECT_GT(context->getObjectCount(), 0);
		for (int32_t i = 0; i < c_frameStarts && !drained; ++i)
		{
			const ActionObject::ReleaseTime share(FlashMoviePlayer::c_frameReleaseTime);
			drained = ActionObject::drainLeftReleases();
		}
		EXPECT_LE(work.largest(), c_smallStep);
	}
	EXPECT_TRUE(drained);
	EXPECT_EQ(context->getObjectCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, TeardownSliceTest, testing::ValuesIn(c_boundCases), caseName<BoundCase>);

}
