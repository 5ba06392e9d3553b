#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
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
#include "Flash/SwfTestSupport.h"
#include "Tools/Swf/ActionAssembler.h"
#include "Flash/NoDisplayRenderer.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using korvane::bench::NoDisplayRenderer;
using Asm = korvane::swf::ActionAssembler;
namespace op = korvane::swf::op;

// Movies that give long names to what they make and keep it: clips named through
// createEmptyMovieClip or _name, functions with a long parameter name or a long name of their own,
// kept in an array. Played on the thread's clock for as many frames as the argument says; the
// counters are the process's peak resident memory and its growth over the play (run one benchmark
// a process: memory freed by an earlier one is used again), the text the movie holds by its own
// account, and how often the text bound's line came.

namespace
{
// A namespace of its own: a unity batch puts the other movie benchmarks' helpers beside these.
namespace names
{

Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! s = "x" doubled until it is `length` long (a power of two).
Asm& longText(Asm& a, int32_t length)
{
	a.push({ Asm::str("s"), Asm::str("x") }).op(op::SetVariable);
	for (int32_t n = 1; n < length; n *= 2)
		var(var(a.push({ Asm::str("s") }), "s"), "s").op(op::Add2).op(op::SetVariable);
	return a;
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
 * the array the functions are kept in.
 */
Bytes nameKeepingMovie(Holder holder)
{
	Asm a;
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	if (holder == Holder::ClipCreated || holder == Holder::ClipRenamed)
		longText(a, 65536);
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
	return doAction(a.end().code());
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
	Movie swf;
	swf.frameRate = uint16_t(30 << 8);
	swf.frameCount = 1;
	swf.tags = { nameKeepingMovie(holder), showFrame() };
	const Ref<FlashMovie> movie = readMovie(swf);
	const std::wstring textLine = L"Script stopped; more than " + std::to_wstring(ActionContext::c_maxText) + L" characters of text in one movie";
	const Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	for (auto _ : state)
	{
		resetPeak();
		const double before = statusMegabytes("VmRSS:");
		korvane::test::LogCapture warnings(log::warning);
		Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
		player->setClock([] { return 0.0; });
		player->create(movie);
		checkedCast<ActionVM1>(player->getActionVM())->setClock({});
		const int64_t start = TimeLimit::threadTime();
		for (int64_t frame = 0; frame < state.range(0); ++frame)
			player->progressFrame(1.0f / 30.0f);
		state.SetIterationTime(double(TimeLimit::threadTime() - start) * 1e-9);
		const std::vector<std::wstring> lines = warnings.lines();
		state.counters["peak RSS MB"] = statusMegabytes("VmHWM:");
		state.counters["peak growth MB"] = statusMegabytes("VmHWM:") - before;
		state.counters["text M units"] = double(player->getContext()->getTextCount()) / double(1 << 20);
		state.counters["text bound lines"] = double(std::count(lines.begin(), lines.end(), textLine));
		player->destroy();
		player = nullptr;
		while (!ActionObject::drainLeftReleases())
		{
		}
	}
}

void BM_ClipsNamedByCreateEmptyMovieClip(benchmark::State& state)
{
	playNameKeepingMovie(state, Holder::ClipCreated);
}
BENCHMARK(BM_ClipsNamedByCreateEmptyMovieClip)->Arg(60)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ClipsNamedThroughName(benchmark::State& state)
{
	playNameKeepingMovie(state, Holder::ClipRenamed);
}
BENCHMARK(BM_ClipsNamedThroughName)->Arg(60)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FunctionsWithALongParameterName(benchmark::State& state)
{
	playNameKeepingMovie(state, Holder::Parameter);
}
BENCHMARK(BM_FunctionsWithALongParameterName)->Arg(60)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FunctionsWithALongName(benchmark::State& state)
{
	playNameKeepingMovie(state, Holder::FunctionName);
}
BENCHMARK(BM_FunctionsWithALongName)->Arg(60)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}
}
