#include <benchmark/benchmark.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Log/Log.h"
#include "Core/Timer/TimeLimit.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/NoDisplayRenderer.h"
#include "Flash/SwfTestSupport.h"
#include "Tools/Swf/ActionAssembler.h"
#include "Tools/Swf/SwfTimelineWriter.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using Asm = korvane::swf::ActionAssembler;
namespace op = korvane::swf::op;

// Movies whose text outgrows what the frame or the movie may hold. Movies that give long names to
// what they make and keep it (clips named through createEmptyMovieClip or _name, functions with a
// long parameter name or a long name of their own, kept in an array), played on the thread's clock
// for as many frames as the argument says: the counters are the process's peak resident memory and
// its growth over the play (run one benchmark a process: memory freed by an earlier one is used
// again), the text the movie holds by its own account, and how often the text bound's line came.
// And frames of a movie that calls a builtin on a long text without end: how long a frame runs on
// the thread's clock before its budget stops it, and how many calls it makes. The work a builtin
// does for its result is charged: such a frame ends at its bound of work (16 M units) well within
// its time limit (100 ms) rather than running on to it.

namespace
{
// Its own namespace, apart from the helpers of the benchmarks a unity batch builds beside it.
namespace movieText
{

Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! s = `seed` doubled `doublings` times.
Asm& longText(Asm& a, const char* seed, int32_t doublings)
{
	a.push({ Asm::str("s"), Asm::str(seed) }).op(op::SetVariable);
	for (int32_t i = 0; i < doublings; ++i)
		var(var(a.push({ Asm::str("s") }), "s"), "s").op(op::Add2).op(op::SetVariable);
	return a;
}

//! A version 8 movie of one frame with the program as its action.
Ref<FlashMovie> movieOf(Asm& a)
{
	Movie movie;
	movie.frameRate = uint16_t(30 << 8);
	movie.frameCount = 1;
	movie.tags = { swf::doAction(a.end().code()), swf::showFrame() };
	return readMovie(movie);
}

//! A player of the movie whose pacing clock stands still, so that every call plays a frame.
Ref<FlashMoviePlayer> playerOf(const Ref<FlashMovie>& movie, IDisplayRenderer* renderer)
{
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->setClock([] { return 0.0; });
	player->create(movie);
	return player;
}

//! The interpreter's clock becomes the thread's own.
void useThreadClock(FlashMoviePlayer* player)
{
	checkedCast<ActionVM1>(player->getActionVM())->setClock({});
}

//! Destroys the player and what it left on this thread.
void tearDown(Ref<FlashMoviePlayer>& player)
{
	player->destroy();
	player = nullptr;
	while (!ActionObject::drainLeftReleases())
	{
	}
}

//! Pushes "c" + n + s, a name of its own for the clip numbered n.
Asm& clipName(Asm& a)
{
	return var(var(a.push({ Asm::str("c") }), "n").op(op::Add2), "s").op(op::Add2);
}

//! Pushes this.createEmptyMovieClip(<name pushed by `name`>, n + 1).
template <typename Name>
Asm& createClip(Asm& a, Name name)
{
	var(a, "n").push({ Asm::num(1) }).op(op::Add2);
	name(a);
	return var(a.push({ Asm::num(2) }), "this").push({ Asm::str("createEmptyMovieClip") }).op(op::CallMethod);
}

//! a.push(<the value on the stack>), dropped.
Asm& keep(Asm& a)
{
	return var(a.push({ Asm::num(1) }), "a").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
}

enum class Holder { ClipCreated, ClipRenamed, Parameter, FunctionName };

/*! The set-up, then every frame without end: make one more holder of a long name, n++. `a` is
 * the array the functions are kept in; s, of 65,536 code units, starts the clips' names.
 */
Ref<FlashMovie> nameKeepingMovie(Holder holder)
{
	Asm a;
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	if (holder == Holder::ClipCreated || holder == Holder::ClipRenamed)
		longText(a, "x", 16);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.label("loop");
	switch (holder)
	{
	case Holder::ClipCreated:
		createClip(a, clipName).op(op::Pop);
		break;
	case Holder::ClipRenamed:
		// this.createEmptyMovieClip("c", n + 1)._name = "c" + n + s
		createClip(a, [](Asm& b) { b.push({ Asm::str("c") }); }).push({ Asm::str("_name") });
		clipName(a).op(op::SetMember);
		break;
	case Holder::Parameter:
		a.defineFunction2("", 1, 0, { { 0, std::string(32500, 'p') } }).endFunction();
		keep(a);
		break;
	case Holder::FunctionName:
		a.defineFunction(std::string(16000, 'f'), {}).endFunction();
		keep(var(a, std::string(16000, 'f').c_str()));
		break;
	}
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.endFunction().op(op::SetMember);
	return movieOf(a);
}

//! A line of /proc/self/status in kB, such as "VmHWM:", as megabytes.
double statusMegabytes(const std::string& key)
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line))
	{
		if (line.compare(0, key.size(), key) == 0)
			return std::stod(line.substr(key.size())) / 1024.0;
	}
	return 0.0;
}

//! The peak resident memory starts again from what is resident now.
void resetPeak()
{
	std::ofstream("/proc/self/clear_refs") << "5";
}

void playNameKeepingMovie(benchmark::State& state, Holder holder)
{
	const Ref<FlashMovie> movie = nameKeepingMovie(holder);
	const std::wstring textLine = L"Script stopped; more than " + std::to_wstring(ActionContext::c_maxText) + L" characters of text in one movie";
	const Ref<bench::NoDisplayRenderer> renderer = new bench::NoDisplayRenderer();
	for (auto _ : state)
	{
		resetPeak();
		const double before = statusMegabytes("VmRSS:");
		korvane::test::LogCapture warnings(log::warning);
		Ref<FlashMoviePlayer> player = playerOf(movie, renderer);
		useThreadClock(player);
		const int64_t start = TimeLimit::threadTime();
		for (int64_t frame = 0; frame < state.range(0); ++frame)
			player->progressFrame(1.0f / 30.0f);
		state.SetIterationTime(double(TimeLimit::threadTime() - start) * 1e-9);
		const std::vector<std::wstring> lines = warnings.lines();
		state.counters["peak RSS MB"] = statusMegabytes("VmHWM:");
		state.counters["peak growth MB"] = statusMegabytes("VmHWM:") - before;
		state.counters["text M units"] = double(player->getContext()->getTextCount()) / double(1 << 20);
		state.counters["text bound lines"] = double(std::count(lines.begin(), lines.end(), textLine));
		tearDown(player);
	}
}

BENCHMARK_CAPTURE(playNameKeepingMovie, ClipsNamedByCreateEmptyMovieClip, Holder::ClipCreated)
	->Arg(60)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playNameKeepingMovie, ClipsNamedThroughName, Holder::ClipRenamed)
	->Arg(60)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playNameKeepingMovie, FunctionsWithALongParameterName, Holder::Parameter)
	->Arg(60)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playNameKeepingMovie, FunctionsWithALongName, Holder::FunctionName)
	->Arg(60)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

//! Every frame: n = 0, then without end the call (leaving its result), dropped, n++.
void playCalls(benchmark::State& state, void (*call)(Asm&))
{
	// s = "abcdefg" doubled 17 times: 917,504 code units.
	Asm a;
	longText(a, "abcdefg", 17);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	a.label("loop");
	call(a);
	a.op(op::Pop);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.endFunction().op(op::SetMember);
	const Ref<bench::NoDisplayRenderer> renderer = new bench::NoDisplayRenderer();
	Ref<FlashMoviePlayer> player = playerOf(movieOf(a), renderer);
	// The first frame builds the text; the frames measured run on the thread's clock.
	player->progressFrame(1.0f / 30.0f);
	useThreadClock(player);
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
	tearDown(player);
}

//! Pushes I18N.format(s): a text without a group, looked up and handed back.
void pushFormat(Asm& a)
{
	var(var(a, "s").push({ Asm::num(1) }), "I18N").push({ Asm::str("format") }).op(op::CallMethod);
}

//! Pushes s.toUpperCase(): the text boxed, changed and handed back.
void pushCaseChange(Asm& a)
{
	var(a.push({ Asm::num(0) }), "s").push({ Asm::str("toUpperCase") }).op(op::CallMethod);
}

BENCHMARK_CAPTURE(playCalls, FrameOfLongFormats, pushFormat)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playCalls, FrameOfLongCaseChanges, pushCaseChange)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}
}
