#include <benchmark/benchmark.h>
#include <string>
#include <thread>
#include <vector>
#include "Core/Object.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionValue.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/HangingScripts.h"
#include "MovieBenchSupport.h"
#include "NoDisplayRenderer.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using namespace korvane::bench;

// What movies played one after another keep of one another: each takes what the play before left on
// a shared prototype (its Key, its Mouse, a tween, a plain object), hangs a large cycle on it and
// leaves its own there for the next.

namespace
{
// A namespace of its own: a unity batch puts the other movie benchmarks' helpers beside these.
namespace leftovers
{

//! Objects of each play's cycle.
constexpr int32_t c_cycleLength = 300000;

//! Frames of each play once its cycle is hung: over three seconds, as a player who watches a movie before it is played again.
constexpr int32_t c_framesAPlay = 100;

//! Plays in a row.
constexpr int32_t c_plays = 8;

/*! Plays of the movie, c_plays in a row on a thread of its own, each until its cycle is hung and
 * then c_framesAPlay frames more. The counters: what the heap held beyond what it held before the
 * first play, at the end of the second play and of the last (each looked at just before the
 * teardown), and once a movie that makes nothing had 200 frames after the last teardown.
 */
void playInARow(benchmark::State& state, const Ref<FlashMovie>& movie)
{
	std::vector<double> held;
	double after = 0.0;
	for (auto _ : state)
	{
		std::thread plays([&] {
			const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
			const double before = heapInUse();
			for (int32_t play = 0; play < c_plays; ++play)
			{
				Ref<FlashMoviePlayer> player = playerOf(movie, renderer);
				setScriptClock(player, {});
				playUntilDone(player, c_framesAPlay);
				held.push_back(heapInUse() - before);
				player->destroy();
			}
			Ref<FlashMoviePlayer> idle = playerOf(readMovieOf({ showFrame() }), renderer);
			for (int32_t frame = 0; frame < 200; ++frame)
				idle->progressFrame(1.0f / 30.0f);
			idle->destroy();
			after = heapInUse() - before;
		});
		plays.join();
	}
	constexpr double c_mb = 1 << 20;
	state.counters["play 2 MB"] = held[1] / c_mb;
	state.counters["play 8 MB"] = held.back() / c_mb;
	state.counters["held after MB"] = after / c_mb;
}

//! Plays of the movie that leaves what the argument names (Leaving) for the next on a shared prototype.
void BM_PlaysHangingACycleOnWhatTheLastPlayLeft(benchmark::State& state)
{
	playInARow(state, readMovieOf({ hangingMovie(Leaving(state.range(0)), c_cycleLength), showFrame() }));
	// What the last play left on the shared prototype goes, so that the next benchmark starts afresh.
	ActionValue prototype;
	if (AsObject::getInstance()->getLocalMember(L"prototype", prototype) && prototype.getObject())
		prototype.getObject()->deleteMember(L"zk");
}
BENCHMARK(BM_PlaysHangingACycleOnWhatTheLastPlayLeft)->Arg(int64_t(Leaving::Key))->Arg(int64_t(Leaving::Mouse))->Arg(int64_t(Leaving::Tween))->Arg(int64_t(Leaving::Plain))->Iterations(1)->Unit(benchmark::kMillisecond);

//! The objects a play hangs its cycle on: its own Key, Mouse, Key.isDown, getUrl, setInterval.
const std::vector<std::vector<const char*>> c_ownObjects = { { "Key" }, { "Mouse" }, { "Key", "isDown" }, { "getUrl" }, { "setInterval" } };

/*! x = the object the argument names (c_ownObjects); h = {p: x}; c = h; then, in onEnterFrame,
 * c = {next: c} until the chain has c_cycleLength objects; x.cyc = c; done = true.
 */
swf::Bytes hangingOnItsOwn(const std::vector<const char*>& path)
{
	using Asm = swf::ActionAssembler;
	namespace op = swf::op;
	Asm a;
	a.push({ Asm::str("x") });
	var(a, path.front());
	for (size_t i = 1; i < path.size(); ++i)
		a.push({ Asm::str(path[i]) }).op(op::GetMember);
	a.op(op::SetVariable);
	a.push({ Asm::str("h"), Asm::str("p") });
	var(a, "x").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("c") }), "h").op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(1) }).op(op::SetVariable);
	// In onEnterFrame, over as many frames as its time takes.
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	var(a, "done").ifTrue("end");
	a.label("loop");
	var(a, "n").push({ Asm::num(float(c_cycleLength)) }).op(op::Less2).op(op::Not).ifTrue("built");
	a.push({ Asm::str("c"), Asm::str("next") });
	var(a, "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("built");
	var(var(a, "x").push({ Asm::str("cyc") }), "c").op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	a.label("end");
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

//! Plays of a movie that hangs a cycle on an object of its own (c_ownObjects).
void BM_PlaysHangingACycleOnTheirOwnObject(benchmark::State& state)
{
	playInARow(state, readMovieOf({ hangingOnItsOwn(c_ownObjects[size_t(state.range(0))]), showFrame() }));
}
BENCHMARK(BM_PlaysHangingACycleOnTheirOwnObject)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}
}
