#include <benchmark/benchmark.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/NoDisplayRenderer.h"
#include "Flash/SwfTestSupport.h"
#include "Flash/SwfTimelineWriter.h"
#include "Tools/Swf/ActionAssembler.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using Asm = korvane::swf::ActionAssembler;
namespace op = korvane::swf::op;

// Movies that keep one copy of content after another without end, each frame until its budget or a
// bound stops it: new functions under a constant pool of 65,000 empty strings, new functions of
// 32,000 parameters of empty names, FSCommands of 1 M-character arguments nobody takes. Played on
// the thread's clock for 60 frames; the counters are the process's resident memory at frames 10 and
// 60 (run one benchmark a process: memory freed by an earlier one is used again), the movie's account
// and how often the line of its bound came.

namespace
{
// Its own namespace, apart from the helpers of the benchmarks a unity batch builds beside it.
namespace movieAccount
{

Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

enum class Keeper
{
	PoolFunctions,
	ParameterFunctions,
	Commands
};

/*! s = "x" doubled 20 times; a = []; the maker, a function whose body is too long for a loop to jump
 * over; then every frame, without end: keep one more.
 */
Ref<FlashMovie> keepingMovie(Keeper keeper)
{
	Asm a;
	a.push({ Asm::str("s"), Asm::str("x") }).op(op::SetVariable);
	for (int32_t i = 0; i < 20; ++i)
		var(var(a.push({ Asm::str("s") }), "s"), "s").op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.defineFunction("make", {});
	if (keeper == Keeper::PoolFunctions)
		a.constantPool(std::vector<std::string>(65000, "")).defineFunction("", {}).endFunction();
	else
		a.defineFunction2("", 4, 0, std::vector<std::pair<uint8_t, std::string>>(32000, { uint8_t(0), std::string() })).endFunction();
	a.op(op::Return).endFunction();
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.label("loop");
	if (keeper == Keeper::Commands)
		var(a.push({ Asm::str("FSCommand:c") }), "s").raw(op::GetUrl2, { 0 });
	else
		a.push({ Asm::num(0), Asm::str("make") }).op(op::CallFunction);
	if (keeper != Keeper::Commands)
	{
		a.push({ Asm::num(1) });
		var(a, "a").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	}
	a.jump("loop");
	a.endFunction().op(op::SetMember);
	Movie movie;
	movie.frameRate = uint16_t(30 << 8);
	movie.frameCount = 1;
	movie.tags = { swf::doAction(a.end().code()), swf::showFrame() };
	return a.failed() ? nullptr : readMovie(movie);
}

double residentMegabytes()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line))
	{
		if (line.compare(0, 6, "VmRSS:") == 0)
			return std::stod(line.substr(6)) / 1024.0;
	}
	return 0.0;
}

void playKeepingMovie(benchmark::State& state, Keeper keeper)
{
	const Ref<FlashMovie> movie = keepingMovie(keeper);
	if (!movie)
	{
		state.SkipWithError("the movie did not assemble");
		return;
	}
	const std::wstring memoryLine = L"Script stopped; more than " + std::to_wstring(ActionContext::c_maxMemory) + L" bytes of script memory in one movie";
	const Ref<bench::NoDisplayRenderer> renderer = new bench::NoDisplayRenderer();
	for (auto _ : state)
	{
		korvane::test::LogCapture warnings(log::warning);
		Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
		player->create(movie);
		for (int32_t frame = 1; frame <= 60; ++frame)
		{
			player->progressFrame(1.0f / 30.0f);
			if (frame == 10)
				state.counters["RSS MB at 10"] = residentMegabytes();
		}
		state.counters["RSS MB at 60"] = residentMegabytes();
		state.counters["account MB"] = double(player->getContext()->getMemoryCount()) / double(1 << 20);
		const std::vector<std::wstring> lines = warnings.lines();
		state.counters["bound lines"] = double(std::count(lines.begin(), lines.end(), memoryLine));
		player->destroy();
		player = nullptr;
		while (!ActionObject::drainLeftReleases())
		{
		}
	}
}

BENCHMARK_CAPTURE(playKeepingMovie, FunctionsWithTheirPools, Keeper::PoolFunctions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playKeepingMovie, FunctionsWithTheirParameters, Keeper::ParameterFunctions)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playKeepingMovie, QueuedCommands, Keeper::Commands)->Iterations(1)->Unit(benchmark::kMillisecond);

}
}
