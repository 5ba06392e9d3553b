#include <benchmark/benchmark.h>
#include <malloc.h>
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
#include "Flash/SwfTestSupport.h"
#include "Flash/SwfTimelineWriter.h"
#include "Tools/Swf/ActionAssembler.h"
#include "NoDisplayRenderer.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using korvane::bench::NoDisplayRenderer;
using Asm = korvane::swf::ActionAssembler;
namespace op = korvane::swf::op;

// What movies played one after another keep of one another: each takes what the play before left on
// a shared prototype (its Key, its Mouse, a tween, a plain object), hangs a large cycle on it and
// leaves its own there for the next.

namespace
{
// A namespace of its own: a unity batch puts the other movie benchmarks' helpers beside these.
namespace leftovers
{

Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! Pushes Object.prototype.
Asm& objectPrototype(Asm& a)
{
	return var(a, "Object").push({ Asm::str("prototype") }).op(op::GetMember);
}

//! Objects of each play's cycle.
constexpr int32_t c_cycleLength = 300000;

//! Frames of each play once its cycle is hung: over three seconds, as a player who watches a movie before it is played again.
constexpr int32_t c_framesAPlay = 100;

//! Plays in a row.
constexpr int32_t c_plays = 8;

//! What a play leaves on Object.prototype.zk, and how it hangs its cycle on what the play before left.
enum Kind : int64_t
{
	KeyObject,
	MouseObject,
	TweenObject,
	PlainObject
};

/*! prev = Object.prototype.zk; first = {k: prev}; c = first; n = 1; then in onEnterFrame, over as
 * many frames as it takes: while (n < length) { c = {next: c}; n++; } first.next = c; the cycle hung
 * on prev (prev.addListener(first) for Key and Mouse, prev.h = first for the others) when there is
 * one; Object.prototype.zk = this play's own (Key, Mouse, a new tween, or a new object).
 */
Bytes hangingMovie(Kind kind)
{
	Asm a;
	objectPrototype(a.push({ Asm::str("prev") })).push({ Asm::str("zk") }).op(op::GetMember).op(op::SetVariable);
	var(a.push({ Asm::str("first"), Asm::str("k") }), "prev").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("c") }), "first").op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(1) }).op(op::SetVariable);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	var(a, "done").ifTrue("end");
	a.label("loop");
	var(a, "n").push({ Asm::num(float(c_cycleLength)) }).op(op::Less2).op(op::Not).ifTrue("built");
	var(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("built");
	var(var(a, "first").push({ Asm::str("next") }), "c").op(op::SetMember);
	var(a, "prev").op(op::Not).ifTrue("hung");
	if (kind == KeyObject || kind == MouseObject)
		var(a, "first").push({ Asm::num(1) }).push({ Asm::str("prev") }).op(op::GetVariable).push({ Asm::str("addListener") }).op(op::CallMethod).op(op::Pop);
	else
		var(var(a, "prev").push({ Asm::str("h") }), "first").op(op::SetMember);
	a.label("hung");
	objectPrototype(a).push({ Asm::str("zk") });
	switch (kind)
	{
	case KeyObject:
		var(a, "Key");
		break;
	case MouseObject:
		var(a, "Mouse");
		break;
	case TweenObject:
		// new mx.transitions.Tween({}, "x", mx.transitions.easing.None.easeNone, 0, 100, 1000, true): of an
		// object of its own, so that the tween does not reach this play's cycle.
		a.push({ Asm::boolean(true), Asm::num(1000), Asm::num(100), Asm::num(0) });
		var(a, "mx").push({ Asm::str("transitions") }).op(op::GetMember).push({ Asm::str("easing") }).op(op::GetMember)
			.push({ Asm::str("None") }).op(op::GetMember).push({ Asm::str("easeNone") }).op(op::GetMember);
		a.push({ Asm::str("x"), Asm::num(0) }).op(op::InitObject).push({ Asm::num(7) });
		var(a, "mx").push({ Asm::str("transitions") }).op(op::GetMember).push({ Asm::str("Tween") }).op(op::NewMethod);
		break;
	case PlainObject:
		a.push({ Asm::num(0) }).op(op::InitObject);
		break;
	}
	a.op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	a.label("end");
	a.endFunction().op(op::SetMember);
	return doAction(a.end().code());
}

Ref<FlashMovie> movieOf(std::vector<Bytes> tags)
{
	Movie movie;
	movie.frameRate = uint16_t(30 << 8);
	movie.frameCount = 1;
	movie.tags = std::move(tags);
	return readMovie(movie);
}

Ref<FlashMoviePlayer> playerOf(const Ref<FlashMovie>& movie, IDisplayRenderer* renderer)
{
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->setClock([] { return 0.0; });
	player->create(movie);
	checkedCast<ActionVM1>(player->getActionVM())->setClock({});
	return player;
}

//! Bytes the heap has handed out and not had back.
double heapInUse()
{
	return double(mallinfo2().uordblks);
}

/*! Plays of the movie of the kind the argument names, c_plays in a row on a thread of its own, each
 * until its cycle is hung and then c_framesAPlay frames more. The counters: what the heap held
 * beyond what it held before the first play, at the end of the second play and of the last (each
 * looked at just before the teardown), and once a movie that makes nothing had 200 frames after
 * the last teardown.
 */
void BM_PlaysHangingACycleOnWhatTheLastPlayLeft(benchmark::State& state)
{
	const Ref<FlashMovie> movie = movieOf({ hangingMovie(Kind(state.range(0))), showFrame() });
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
				const auto done = [&] {
					ActionValue value;
					return player->getMovieInstance()->getMember(L"done", value) && value.asBoolean();
				};
				for (int32_t frame = 0, framesDone = 0; frame < 10000 && framesDone < c_framesAPlay; ++frame)
				{
					player->progressFrame(1.0f / 30.0f);
					framesDone += done() ? 1 : 0;
				}
				held.push_back(heapInUse() - before);
				player->destroy();
			}
			Ref<FlashMoviePlayer> idle = playerOf(movieOf({ showFrame() }), renderer);
			for (int32_t frame = 0; frame < 200; ++frame)
				idle->progressFrame(1.0f / 30.0f);
			idle->destroy();
			after = heapInUse() - before;
		});
		plays.join();
	}
	// What the last play left on the shared prototype goes, so that the next benchmark starts afresh.
	ActionValue prototype;
	if (AsObject::getInstance()->getLocalMember(L"prototype", prototype) && prototype.getObject())
		prototype.getObject()->deleteMember(L"zk");
	constexpr double c_mb = 1 << 20;
	state.counters["play 2 MB"] = held[1] / c_mb;
	state.counters["play 8 MB"] = held.back() / c_mb;
	state.counters["held after MB"] = after / c_mb;
}
BENCHMARK(BM_PlaysHangingACycleOnWhatTheLastPlayLeft)->Arg(KeyObject)->Arg(MouseObject)->Arg(TweenObject)->Arg(PlainObject)->Iterations(1)->Unit(benchmark::kMillisecond);

}
}
