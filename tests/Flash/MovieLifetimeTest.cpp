#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionGlobal.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashSprite.h"
#include "Action/ActionAssembler.h"
#include "SwfTestSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using Asm = korvane::test::ActionAssembler;
namespace op = korvane::test::op;

namespace
{

//! Trace lines of the debug log, without their "TRACE" frame.
std::vector<std::wstring> tracesOf(const std::vector<std::wstring>& lines)
{
	std::vector<std::wstring> traces;
	for (const std::wstring& line : lines)
	{
		if (line.rfind(L"TRACE \"", 0) == 0)
			traces.push_back(line.substr(7, line.size() - 8));
	}
	return traces;
}

Bytes doAction(const Asm& program)
{
	return tag(12, actions(program.code()));
}

/*! Reads the movie and runs its first frame's actions in a script context of its own, as a
 * player does; everything of the movie is released on return.
 */
void runFirstFrame(const Bytes& file)
{
	Ref<FlashMovie> movie = readMovie(file);
	ASSERT_TRUE(movie);
	Ref<ActionVM1> vm = new ActionVM1();
	Ref<ActionContext> context = new ActionContext(movie, vm, Ref<ActionGlobal>(new ActionGlobal()));
	Ref<ActionObject> self = new ActionObject();
	for (const Ref<ActionScript>& script : movie->getMovieClip()->getFrame(0)->getActionScripts())
	{
		ActionFrame frame(context, self, script->getCode(), script->getSize(), 4, nullptr, nullptr, script);
		vm->execute(&frame);
	}
}

}

// A function one movie stores on a class object shared by every movie outlives that movie: it
// keeps its code and constant pool, and a later movie still calls it.
TEST(MovieLifetimeTest, FunctionsOutliveTheirMovie)
{
	// f and f2 (DefineFunction and DefineFunction2) in a block without a constant pool, g in one with a pool.
	Asm first;
	first.push({ Asm::str("Object") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::str("f") })
		.defineFunction("", {}).push({ Asm::str("from A") }).op(op::Trace).endFunction()
		.op(op::SetMember)
		.push({ Asm::str("Object") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::str("f2") })
		.defineFunction2("", 2, 0, {}).push({ Asm::str("from A, 2") }).op(op::Trace).endFunction()
		.op(op::SetMember).end();
	Asm pooled;
	pooled.constantPool({ "Object", "prototype", "g", "from A's pool" })
		.push({ Asm::constant(0) }).op(op::GetVariable).push({ Asm::constant(1) }).op(op::GetMember).push({ Asm::constant(2) })
		.defineFunction("", {}).push({ Asm::constant(3) }).op(op::Trace).endFunction()
		.op(op::SetMember).end();
	runFirstFrame(file(movieOf({ doAction(first), doAction(pooled) })));

	Asm second;
	for (const char* name : { "f", "f2", "g" })
		second.push({ Asm::num(0), Asm::num(0), Asm::str("Object") }).op(op::NewObject).push({ Asm::str(name) }).op(op::CallMethod)
			.op(op::Pop);
	second.end();
	korvane::test::LogCapture debug(log::debug);
	runFirstFrame(file(movieOf({ doAction(second) })));
	EXPECT_EQ(tracesOf(debug.lines()), (std::vector<std::wstring>{ L"from A", L"from A, 2", L"from A's pool" }));
}
