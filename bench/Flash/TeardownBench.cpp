#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "Core/Object.h"
#include "Core/Log/Log.h"
#include "Core/Timer/TimeLimit.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValue.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/HeavyRoots.h"
#include "Common/LogCapture.h"
#include "MovieBenchSupport.h"
#include "NoDisplayRenderer.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using namespace korvane::bench;
using Asm = korvane::swf::ActionAssembler;
namespace op = korvane::swf::op;

// The teardown of movies that hold as much as their bounds let them: the processor time of the
// player's destroy, which looks at every object the movie holds and destroys what it can within its
// share; what it leaves for later frames is destroyed outside the time.

namespace
{
// A namespace of its own: a unity batch puts the other movie benchmarks' helpers beside these.
namespace teardown
{

//! while (!(counter < count)) ... : the loop's head, leaving to `end`.
Asm& loopHead(Asm& a, const std::string& top, const char* counter, float count, const std::string& end)
{
	a.label(top);
	return var(a, counter).push({ Asm::num(count) }).op(op::Less2).op(op::Not).ifTrue(end);
}

//! counter++, then back to the loop's head.
Asm& loopTail(Asm& a, const std::string& top, const char* counter)
{
	var(a.push({ Asm::str(counter) }), counter).op(op::Increment).op(op::SetVariable);
	return a.jump(top);
}

//! Clips the root attaches: as many as its display list's depths allow.
constexpr int32_t c_clips = 32767;

//! Objects that listen to Key: as many as its list takes.
constexpr int32_t c_listeners = 4096;

//! Arrays of 1,025 elements each (a copy of 1,024 and the array itself): 1.9 M elements with the first.
constexpr int32_t c_arrays = 1856;

//! Links of the cycle of plain objects, so that the movie holds about 450,000 objects in all.
constexpr int32_t c_links = 376000;

/*! A movie at every bound at once, built in its onEnterFrame over as many frames as its time takes:
 * every clip it may attach, each naming itself and an object that names it back (the clips' names
 * begin with `nameLength` characters); every Key listener, each naming itself; a cycle of plain
 * objects; arrays that hold themselves and a thousand references each, hung on the cycle.
 */
Bytes everyBoundMovie(int32_t nameLength)
{
	Asm a;
	a.push({ Asm::str("p"), Asm::str("c") }).op(op::SetVariable);
	for (int32_t length = 1; length < nameLength; length *= 2)
		var(var(a.push({ Asm::str("p") }), "p"), "p").op(op::Add2).op(op::SetVariable);
	for (const char* counter : { "i", "k", "n", "e" })
		a.push({ Asm::str(counter), Asm::num(0) }).op(op::SetVariable);
	a.push({ Asm::str("first"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("c") }), "first").op(op::SetVariable);
	// base = []; while (b < 1024) { base.push(first); b++; }: 1,024 references to the first link.
	a.push({ Asm::str("base"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.push({ Asm::str("b"), Asm::num(0) }).op(op::SetVariable);
	loopHead(a, "fill", "b", 1024.0f, "filled");
	var(a, "first").push({ Asm::num(1) });
	var(a, "base").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	loopTail(a, "fill", "b");
	a.label("filled");

	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	var(a, "done").ifTrue("end");
	// m = this.attachMovie("clip", p + i, i + 1); m.self = m; m.o = {clip: m};
	loopHead(a, "attach", "i", float(c_clips), "attached");
	a.push({ Asm::str("m") });
	var(a, "i").push({ Asm::num(1) }).op(op::Add2);
	var(var(a, "p"), "i").op(op::Add2).push({ Asm::str("clip"), Asm::num(3) });
	var(a, "this").push({ Asm::str("attachMovie") }).op(op::CallMethod).op(op::SetVariable);
	var(var(a, "m").push({ Asm::str("self") }), "m").op(op::SetMember);
	var(var(a, "m").push({ Asm::str("o"), Asm::str("clip") }), "m").push({ Asm::num(1) }).op(op::InitObject).op(op::SetMember);
	loopTail(a, "attach", "i");
	a.label("attached");
	// o = {}; o.me = o; Key.addListener(o);
	loopHead(a, "listen", "k", float(c_listeners), "listened");
	a.push({ Asm::str("o"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
	var(var(a, "o").push({ Asm::str("me") }), "o").op(op::SetMember);
	var(a, "o").push({ Asm::num(1) });
	var(a, "Key").push({ Asm::str("addListener") }).op(op::CallMethod).op(op::Pop);
	loopTail(a, "listen", "k");
	a.label("listened");
	// c = {next: c};
	loopHead(a, "link", "n", float(c_links), "linked");
	var(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	loopTail(a, "link", "n");
	a.label("linked");
	// x = base.concat(); x.push(x); c = {next: c, a: x};
	loopHead(a, "copy", "e", float(c_arrays), "copied");
	a.push({ Asm::str("x"), Asm::num(0) });
	var(a, "base").push({ Asm::str("concat") }).op(op::CallMethod).op(op::SetVariable);
	var(var(a, "x").push({ Asm::num(1) }), "x").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	var(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::str("a") });
	var(a, "x").push({ Asm::num(2) }).op(op::InitObject).op(op::SetVariable);
	loopTail(a, "copy", "e");
	a.label("copied");
	var(var(a, "first").push({ Asm::str("next") }), "c").op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	a.label("end");
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

//! Arrays of the chain: two elements each, the array before and a number, 1 M elements in all.
constexpr int32_t c_chainArrays = 524288;

//! a = null; then a = [a, 0] until the chain has c_chainArrays arrays.
Bytes arrayChainMovie()
{
	Asm a;
	a.push({ Asm::str("a"), Asm::null() }).op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	loopHead(a, "link", "n", float(c_chainArrays), "linked");
	a.push({ Asm::str("a"), Asm::num(0) });
	var(a, "a").push({ Asm::num(2) }).op(op::InitArray).op(op::SetVariable);
	loopTail(a, "link", "n");
	a.label("linked");
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

//! Destroys the player on the thread's own clock: the seconds are the iteration's time, kept in `spent`.
void destroyTimed(benchmark::State& state, FlashMoviePlayer* player, std::vector<double>& spent)
{
	const int64_t start = TimeLimit::threadTime();
	player->destroy();
	const double seconds = secondsOf(TimeLimit::threadTime() - start);
	state.SetIterationTime(seconds);
	spent.push_back(seconds);
}

//! The counters of the median and the longest teardown.
void countTeardowns(benchmark::State& state, std::vector<double>& spent)
{
	std::sort(spent.begin(), spent.end());
	state.counters["median ms"] = spent[spent.size() / 2] * 1e3;
	state.counters["longest ms"] = spent.back() * 1e3;
}

/*! Plays the movie until its root's "done" is true (playUntilDone), its frames cut by their
 * budgets of actions and work alone; then destroys the player, timed. What the teardown left is
 * drained outside the time. The counters: the median and the longest teardown, and what the movie
 * held.
 */
void measureTeardowns(benchmark::State& state, const Ref<FlashMovie>& movie)
{
	const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	std::vector<double> spent;
	int32_t objects = 0;
	uint64_t elements = 0;
	for (auto _ : state)
	{
		Ref<FlashMoviePlayer> player = playerOf(movie, renderer);
		playUntilDone(player, 0);
		if (!rootIsDone(player))
		{
			state.SkipWithError("the movie did not build all it should");
			break;
		}
		objects = player->getContext()->getObjectCount();
		elements = player->getContext()->getElementCount();
		destroyTimed(state, player, spent);
		player = nullptr;
		drainLeftovers();
	}
	if (spent.empty())
		return;
	countTeardowns(state, spent);
	state.counters["objects"] = double(objects);
	state.counters["elements"] = double(elements);
}

/*! The teardown of the movie at every bound; the argument is the length of the clips' names'
 * common start.
 */
void BM_TeardownOfAMovieAtEveryBound(benchmark::State& state)
{
	const Ref<FlashMovie> movie = readMovieOf({ defineSprite(2, 1, { showFrame() }), exportAssets({ { 2, "clip" } }),
		everyBoundMovie(int32_t(state.range(0))), showFrame() });
	measureTeardowns(state, movie);
}
BENCHMARK(BM_TeardownOfAMovieAtEveryBound)->Arg(1)->Arg(512)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

//! The teardown of a movie holding a chain of arrays of 1 M elements.
void BM_TeardownOfAChainOfArrays(benchmark::State& state)
{
	measureTeardowns(state, readMovieOf({ arrayChainMovie(), showFrame() }));
}
BENCHMARK(BM_TeardownOfAChainOfArrays)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

/*! The teardown of a movie whose root holds what the argument names at one of its bounds (Bound:
 * 0 two arrays of 950,000 elements, 1 30 objects of 65,536 members, 2 27 objects of 65,530 properties
 * and two arrays of 990,000 elements), then the frame starts after it, each with its share, until what
 * the teardown left is gone. Counters: the median and the longest teardown, the longest frame start
 * and the frame starts it took, on the thread's own clock.
 */
void BM_TeardownAtABound(benchmark::State& state)
{
	const Ref<FlashMovie> movie = readMovieOf({ showFrame() });
	const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	std::vector<double> spent;
	double longestStart = 0.0;
	int32_t starts = 0;
	for (auto _ : state)
	{
		Ref<FlashMoviePlayer> player = playerOf(movie, renderer);
		player->progressFrame(1.0f / 30.0f);
		{
			const ActionContext::ObjectScope scope(player->getContext());
			const Bound bound = Bound(state.range(0));
			hangAtTheBound(player->getMovieInstance(), bound, bound == Bound::Members ? 30 : 27);
		}
		destroyTimed(state, player, spent);
		player = nullptr;
		for (bool drained = false; !drained; ++starts)
		{
			const ActionObject::ReleaseTime share(FlashMoviePlayer::c_frameReleaseTime);
			const int64_t begun = TimeLimit::threadTime();
			drained = ActionObject::drainLeftReleases();
			longestStart = std::max(longestStart, secondsOf(TimeLimit::threadTime() - begun));
		}
	}
	countTeardowns(state, spent);
	state.counters["longest start ms"] = longestStart * 1e3;
	state.counters["starts"] = double(starts) / double(spent.size());
}
BENCHMARK(BM_TeardownAtABound)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

//! Frames of the light movie played after a teardown.
constexpr int32_t c_lightFrames = 100;

/*! A light movie: each frame, its onEnterFrame makes 2,000 small objects in an array and lets go of
 * those of the frame before.
 */
Bytes lightMovie()
{
	Asm a;
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.push({ Asm::str("t"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.push({ Asm::str("j"), Asm::num(0) }).op(op::SetVariable);
	loopHead(a, "make", "j", 2000.0f, "made");
	a.push({ Asm::str("v") });
	var(a, "j").push({ Asm::num(1) }).op(op::InitObject).push({ Asm::num(1) });
	var(a, "t").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	loopTail(a, "make", "j");
	a.label("made");
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

/*! The light movie's frames, on the thread's own clock, right after the teardown of the movie at
 * every bound (argument 1), or alone (0). Counters: its median and longest frame, in processor
 * time, and the lines of its scripts stopped.
 */
void BM_LightMovieAfterATeardown(benchmark::State& state)
{
	const Ref<FlashMovie> heavy = readMovieOf({ defineSprite(2, 1, { showFrame() }), exportAssets({ { 2, "clip" } }),
		everyBoundMovie(1), showFrame() });
	const Ref<FlashMovie> light = readMovieOf({ lightMovie(), showFrame() });
	const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	std::vector<double> frames;
	double destroyed = 0.0;
	size_t stops = 0;
	for (auto _ : state)
	{
		if (state.range(0))
		{
			Ref<FlashMoviePlayer> player = playerOf(heavy, renderer);
			playUntilDone(player, 0);
			const int64_t start = TimeLimit::threadTime();
			player->destroy();
			destroyed = secondsOf(TimeLimit::threadTime() - start);
		}
		korvane::test::LogCapture warnings(log::warning);
		Ref<FlashMoviePlayer> player = playerOf(light, renderer);
		setScriptClock(player, {});
		for (int32_t frame = 0; frame < c_lightFrames; ++frame)
		{
			const int64_t start = TimeLimit::threadTime();
			player->progressFrame(1.0f / 30.0f);
			frames.push_back(secondsOf(TimeLimit::threadTime() - start));
		}
		player->destroy();
		for (const std::wstring& line : warnings.lines())
			stops += line.find(L"Script stopped") != std::wstring::npos ? 1 : 0;
		player = nullptr;
		drainLeftovers();
	}
	std::sort(frames.begin(), frames.end());
	state.counters["destroy ms"] = destroyed * 1e3;
	state.counters["median frame ms"] = frames[frames.size() / 2] * 1e3;
	state.counters["longest frame ms"] = frames.back() * 1e3;
	state.counters["stops"] = double(stops);
}
BENCHMARK(BM_LightMovieAfterATeardown)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}
}
