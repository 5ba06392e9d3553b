#include <benchmark/benchmark.h>
#include <algorithm>
#include "Core/Timer/TimeLimit.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/SwfTestSupport.h"
#include "Flash/NoDisplayRenderer.h"
#include "Tools/Swf/ActionAssembler.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using korvane::bench::NoDisplayRenderer;
using Asm = korvane::swf::ActionAssembler;
namespace op = korvane::swf::op;

// Frames of a movie that calls a builtin on a long text without end: how long a frame runs on the
// thread's clock before its budget stops it, and how many calls it makes. The work a builtin does
// for its result is charged: such a frame ends at its bound of work (16 M units) well within its
// time limit (100 ms) rather than running on to it.

namespace
{
// A namespace of its own: a unity batch puts the other movie benchmarks' helpers beside these.
namespace builtins
{

Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! s = "abcdefg" doubled 17 times: 917,504 code units.
void longText(Asm& a)
{
	a.push({ Asm::str("s"), Asm::str("abcdefg") }).op(op::SetVariable);
	for (int32_t i = 0; i < 17; ++i)
		var(var(a.push({ Asm::str("s") }), "s"), "s").op(op::Add2).op(op::SetVariable);
}

//! Every frame: n = 0, then without end the call (leaving its result), dropped, n++.
void playCalls(benchmark::State& state, void (*call)(Asm&))
{
	Asm a;
	longText(a);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	a.label("loop");
	call(a);
	a.op(op::Pop);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.endFunction().op(op::SetMember);
	Movie swf;
	swf.frameRate = uint16_t(30 << 8);
	swf.frameCount = 1;
	swf.tags = { doAction(a.end().code()), showFrame() };
	const Ref<FlashMovie> movie = readMovie(swf);

	const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->setClock([] { return 0.0; });
	player->create(movie);
	// The first frame builds the text; the frames measured run on the thread's clock.
	player->progressFrame(1.0f / 30.0f);
	checkedCast<ActionVM1>(player->getActionVM())->setClock({});
	double calls = 0.0;
	double longest = 0.0;
	for (auto _ : state)
	{
		const int64_t start = TimeLimit::threadTime();
		player->progressFrame(1.0f / 30.0f);
		const double spent = double(TimeLimit::threadTime() - start) * 1e-9;
		state.SetIterationTime(spent);
		longest = std::max(longest, spent);
		ActionValue n;
		player->getMovieInstance()->getMember(L"n", n);
		calls += double(n.asNumber());
	}
	state.counters["calls a frame"] = calls / double(state.iterations());
	state.counters["longest ms"] = longest * 1e3;
	player->destroy();
	player = nullptr;
	while (!ActionObject::drainLeftReleases())
	{
	}
}

// I18N.format(s): a text of 917,504 code units without a group, looked up and handed back.
void BM_FrameOfLongFormats(benchmark::State& state)
{
	playCalls(state, [](Asm& a) { var(var(a, "s").push({ Asm::num(1) }), "I18N").push({ Asm::str("format") }).op(op::CallMethod); });
}
BENCHMARK(BM_FrameOfLongFormats)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// s.toUpperCase(): the text boxed, changed and handed back.
void BM_FrameOfLongCaseChanges(benchmark::State& state)
{
	playCalls(state, [](Asm& a) { var(a.push({ Asm::num(0) }), "s").push({ Asm::str("toUpperCase") }).op(op::CallMethod); });
}
BENCHMARK(BM_FrameOfLongCaseChanges)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}
}
