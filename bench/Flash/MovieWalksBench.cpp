#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Core/Object.h"
#include "Core/Timer/TimeLimit.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValue.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/AttachScripts.h"
#include "Flash/SwfTestSupport.h"
#include "Flash/SwfTimelineWriter.h"
#include "Tools/Swf/ActionAssembler.h"
#include "MovieBenchSupport.h"
#include "NoDisplayRenderer.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using namespace korvane::bench;
using Asm = korvane::swf::ActionAssembler;
namespace op = korvane::swf::op;

// The frames and teardowns of movies at the display list's bound: key events and enter-frame
// handlers on every clip beside a root that spends its frame, clips with long names that share
// their start, and a movie that hangs a large cycle on a shared prototype, played again and again.

namespace
{
// A namespace of its own: a unity batch puts the other movie benchmarks' helpers beside these.
namespace walks
{

//! Clips on one display list: as many as its depths allow.
constexpr int32_t c_clips = 32767;

/*! Every clip counts its key presses and releases and its frames; the root spends its frame's
 * time in its onEnterFrame. Each frame is given as many key taps as the argument says (the game
 * feeds up to 16 events a frame). Time is the main thread's processor time a frame; the longest
 * frame is a counter.
 */
void BM_FrameOfKeyHandlersOnEveryClip(benchmark::State& state)
{
	Asm clip;
	for (const char* name : { "onKeyDown", "onKeyUp", "onEnterFrame" })
	{
		var(clip, "this").push({ Asm::str(name) }).defineFunction("", {});
		var(clip.push({ Asm::str("k") }), "k").push({ Asm::num(1) }).op(op::Add2).op(op::SetVariable);
		clip.endFunction().op(op::SetMember);
	}
	std::vector<Bytes> tags = { defineSprite(2, 1, { doActions(clip), showFrame() }) };
	for (int32_t i = 0; i < c_clips; ++i)
	{
		PlaceTag place;
		place.depth = uint16_t(i + 1);
		place.characterId = 2;
		place.name = "c" + std::to_string(i);
		tags.push_back(placeObject(place));
	}
	Asm root;
	var(root, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	root.label("again").push({ Asm::boolean(true) }).ifTrue("again");
	root.endFunction().op(op::SetMember);
	tags.push_back(doActions(root));
	tags.push_back(showFrame());

	const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	Ref<FlashMoviePlayer> player = playerOf(readMovieOf(std::move(tags), 1), renderer);
	// The first frame gives every clip its handlers whole; the frames measured run on the thread's clock.
	setScriptClock(player, [] { return 0.0; });
	player->progressFrame(1.0f / 30.0f);
	setScriptClock(player, {});
	double longest = 0.0;
	for (auto _ : state)
	{
		for (int64_t i = 0; i < state.range(0); ++i)
		{
			player->postKeyDown(65);
			player->postKeyUp(65);
		}
		const int64_t start = TimeLimit::threadTime();
		player->progressFrame(1.0f / 30.0f);
		const double spent = secondsOf(TimeLimit::threadTime() - start);
		state.SetIterationTime(spent);
		longest = std::max(longest, spent);
	}
	state.counters["longest ms"] = longest * 1e3;
	player->destroy();
	drainLeftovers();
}
BENCHMARK(BM_FrameOfKeyHandlersOnEveryClip)->Arg(0)->Arg(8)->Arg(16)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

/*! The teardown of a movie whose script attached every clip it may, named by one start as long as
 * the argument says and the clip's number; the names are more text than one frame's work allows,
 * so the root attaches them over frames. Time is the main thread's processor time of destroy; what
 * it leaves for later frames is destroyed outside the time.
 */
void BM_TeardownOfClipsWithNamesSharingALongStart(benchmark::State& state)
{
	// p = "a" doubled past the length asked, then cut to it; i = 0;
	// this.onEnterFrame = function () { while (i < c_clips) { this.attachMovie("clip", p + i, i + 1); i++; } };
	Asm a;
	a.push({ Asm::str("p"), Asm::str("a") }).op(op::SetVariable);
	for (int64_t length = 1; length < state.range(0); length *= 2)
		var(var(a.push({ Asm::str("p") }), "p"), "p").op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("p"), Asm::num(float(state.range(0))), Asm::num(0), Asm::num(2) });
	var(a, "p").push({ Asm::str("substr") }).op(op::CallMethod).op(op::SetVariable);
	a.push({ Asm::str("i"), Asm::num(0) }).op(op::SetVariable);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	attachNamedClips(a, "clip", c_clips);
	a.endFunction().op(op::SetMember);
	const Ref<FlashMovie> movie = readMovieOf({ defineSprite(2, 1, { showFrame() }), exportAssets({ { 2, "clip" } }), doActions(a), showFrame() }, 1);

	const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	for (auto _ : state)
	{
		Ref<FlashMoviePlayer> player = playerOf(movie, renderer);
		const auto attached = [&] { return player->getMovieInstance()->getDisplayList().getLayers().size(); };
		for (int32_t frame = 0; frame < 100 && attached() < size_t(c_clips); ++frame)
			player->progressFrame(1.0f / 30.0f);
		if (attached() != size_t(c_clips))
		{
			state.SkipWithError("the script did not attach every clip");
			break;
		}
		const int64_t start = TimeLimit::threadTime();
		player->destroy();
		state.SetIterationTime(secondsOf(TimeLimit::threadTime() - start));
		player = nullptr;
		drainLeftovers();
	}
}
BENCHMARK(BM_TeardownOfClipsWithNamesSharingALongStart)->Arg(16)->Arg(1000)->Arg(4000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

//! Frames of each play once its cycle is hung: over three seconds, as a player who watches a movie before it is played again.
constexpr int32_t c_framesAPlay = 100;

/*! A movie that hangs a cycle of 300,000 objects on Object.prototype, a member every movie
 * shares, overwriting what an earlier play hung there: once its own is built (the second argument
 * 0), so that the earlier cycle is still held meanwhile, or as it starts (1). It builds in its
 * onEnterFrame over as many frames as the interpreter's time takes, on the thread's clock. Played
 * as many times in a row as the first argument says, each until its cycle is hung and then
 * c_framesAPlay frames more, on a thread of its own. The counters: the most the heap held beyond
 * what it held before the first play, looked at after every frame and teardown, and what it still
 * held after the last teardown's leftovers had their frames.
 */
void BM_PlaysOfAMovieHangingACycleOnAPrototype(benchmark::State& state)
{
	const bool overwriteFirst = state.range(1) != 0;
	// first = c = {}; n = 1; [Object.prototype.zz = first;]
	// this.onEnterFrame = function () { while (n < 300000) { c = {next: c}; n++; } first.next = c; [Object.prototype.zz = first;] done = true; }
	Asm a;
	const auto hang = [&a] {
		var(a, "Object").push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::str("zz") });
		var(a, "first").op(op::SetMember);
	};
	a.push({ Asm::str("first"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("c") }), "first").op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(1) }).op(op::SetVariable);
	if (overwriteFirst)
		hang();
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.label("loop");
	var(a, "n").push({ Asm::num(300000) }).op(op::Less2).op(op::Not).ifTrue("built");
	var(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("built");
	var(var(a, "first").push({ Asm::str("next") }), "c").op(op::SetMember);
	if (!overwriteFirst)
		hang();
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	a.endFunction().op(op::SetMember);
	const Ref<FlashMovie> movie = readMovieOf({ doActions(a), showFrame() }, 1);

	double peak = 0.0;
	double after = 0.0;
	for (auto _ : state)
	{
		std::thread plays([&] {
			const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
			const double before = heapInUse();
			const auto look = [&] { peak = std::max(peak, heapInUse() - before); };
			for (int64_t play = 0; play < state.range(0); ++play)
			{
				Ref<FlashMoviePlayer> player = playerOf(movie, renderer);
				setScriptClock(player, {});
				playUntilDone(player, c_framesAPlay, look);
				player->destroy();
				look();
			}
			// A movie that makes nothing, whose frame starts collect what the plays left.
			Ref<FlashMoviePlayer> idle = playerOf(readMovieOf({ showFrame() }, 1), renderer);
			for (int32_t frame = 0; frame < 200; ++frame)
			{
				idle->progressFrame(1.0f / 30.0f);
				look();
			}
			idle->destroy();
			after = heapInUse() - before;
		});
		plays.join();
	}
	state.counters["peak MB"] = peak / (1 << 20);
	state.counters["held after MB"] = after / (1 << 20);
}
BENCHMARK(BM_PlaysOfAMovieHangingACycleOnAPrototype)->Args({ 1, 0 })->Args({ 4, 0 })->Args({ 1, 1 })->Args({ 4, 1 })->Iterations(1)->Unit(benchmark::kMillisecond);

/*! A movie that keeps a new text of 512 K characters, then another, for as long as its frames have
 * time, in every one of 60 frames on the thread's clock: its text bound stops it. The counter: the
 * most the heap held beyond what it held before, looked at after every frame, and what it held
 * once the movie was destroyed and its leftovers had their frames.
 */
void BM_FramesOfAMovieKeepingNewText(benchmark::State& state)
{
	// s = "a" doubled to 524,288 characters; k = []; n = 0;
	// this.onEnterFrame = function () { for (;;) { k[n] = s + n; n++; } };
	Asm a;
	a.push({ Asm::str("s"), Asm::str("a") }).op(op::SetVariable);
	for (int32_t length = 1; length < 524288; length *= 2)
		var(var(a.push({ Asm::str("s") }), "s"), "s").op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("k"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.label("keep");
	var(var(var(a, "k"), "n"), "s");
	var(a, "n").op(op::Add2).op(op::SetMember);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("keep");
	a.endFunction().op(op::SetMember);
	const Ref<FlashMovie> movie = readMovieOf({ doActions(a), showFrame() }, 1);

	double peak = 0.0;
	double after = 0.0;
	for (auto _ : state)
	{
		std::thread frames([&] {
			const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
			const double before = heapInUse();
			Ref<FlashMoviePlayer> player = playerOf(movie, renderer);
			setScriptClock(player, {});
			for (int32_t frame = 0; frame < 60; ++frame)
			{
				player->progressFrame(1.0f / 30.0f);
				peak = std::max(peak, heapInUse() - before);
			}
			player->destroy();
			player = nullptr;
			drainLeftovers();
			after = heapInUse() - before;
		});
		frames.join();
	}
	state.counters["peak MB"] = peak / (1 << 20);
	state.counters["held after MB"] = after / (1 << 20);
}
BENCHMARK(BM_FramesOfAMovieKeepingNewText)->Iterations(1)->Unit(benchmark::kMillisecond);

}
}
