#include <gtest/gtest.h>
#include "Core/Timer/FrameBudget.h"
#include "Common/BuildKind.h"
#include "Core/Timer/TimeLimit.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

double threadSeconds()
{
	return double(TimeLimit::threadTime()) * 1e-9;
}

}

// A movie frame shares the script time of the game's frame it is drawn in (FrameBudget): once that
// is spent, the movie frame starts no action; while some is left, it takes that at most.
TEST(FrameBudgetShareTest, AMovieFrameRunsNoActionOnceTheFramesScriptTimeIsSpent)
{
	ScriptRunner runner;
	// The interpreter's own clock, the thread's processor time, which the frame's is kept on.
	runner.vm->setClock({});
	Asm trace;
	trace.push({ Asm::str("ran") }).op(op::Trace).end();
	Asm endless;
	endless.label("loop").jump("loop").end();

	{
		const FrameBudget::Frame frame(0.0);
		runner.vm->beginBudget(nullptr);
		EXPECT_TRUE(runner.run(trace).empty());
		runner.vm->endBudget();
	}
	{
		const FrameBudget::Frame frame(3600.0);
		runner.vm->beginBudget(nullptr);
		EXPECT_EQ(runner.run(trace), Traces{ L"ran" });
		runner.vm->endBudget();
	}
	// A frame with less left than a movie frame's own time: the loop stops where the frame's ends.
	{
		const FrameBudget::Frame frame(0.005);
		const double start = threadSeconds();
		runner.vm->beginBudget(nullptr);
		runner.run(endless);
		EXPECT_TRUE(runner.vm->isStopped());
		runner.vm->endBudget();
		EXPECT_TRUE(withinBound(threadSeconds() - start, ActionVM1::c_timeBudget));
		EXPECT_TRUE(FrameBudget::current()->spent());
	}
	// Outside a frame the movie keeps its own time.
	runner.vm->beginBudget(nullptr);
	EXPECT_EQ(runner.run(trace), Traces{ L"ran" });
	runner.vm->endBudget();
}
