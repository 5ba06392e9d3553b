#include <benchmark/benchmark.h>
#include <cstring>
#include <iterator>
#include <vector>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionGlobal.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/ActionCode.h"

using namespace korvane;
using namespace korvane::flash;
using korvane::bench::Code;

namespace
{

/*! Turns of each loop, given as the argument. A million turns run longer than a frame's time
 * budget, so those run on a clock that stands still; 50,000 run well inside it, on the thread's
 * own clock, so that what the interpreter pays to keep its time limit is measured too.
 */
constexpr int32_t c_longLoop = 1000000;
constexpr int32_t c_shortLoop = 50000;

void runProgram(benchmark::State& state, const Code& code, int64_t actionsPerRun)
{
	const int32_t turns = int32_t(state.range(0));
	Ref<ActionVM1> vm(new ActionVM1());
	if (turns > c_shortLoop)
		vm->setClock([] { return 0.0; });
	Ref<ActionContext> context(new ActionContext(nullptr, vm, Ref<ActionGlobal>(new ActionGlobal())));
	Ref<ActionObject> self(new ActionObject());
	for (auto _ : state)
	{
		ActionFrame frame(context, self, code.bytes.data(), uint32_t(code.bytes.size()), 4, nullptr, nullptr);
		vm->execute(&frame);
		// Both programs count in register 1: a run that stopped early measured nothing.
		if (frame.getRegister(1).asNumber() != float(turns))
		{
			state.SkipWithError("the loop did not run to its end");
			break;
		}
		context->getPool().flush();
	}
	state.SetItemsProcessed(state.iterations() * actionsPerRun);
	state.counters["actions/s"] = benchmark::Counter(double(state.iterations() * actionsPerRun), benchmark::Counter::kIsRate);
}

// r1 = 0; r2 = 0; do { r2 = r2 + r1 * 2; } while (++r1 < turns): 11 actions a turn.
void BM_ArithmeticLoop(benchmark::State& state)
{
	Code code;
	std::vector<uint8_t> zero;
	Code::number(zero, 0);
	for (uint8_t r : { 1, 2 })
	{
		code.action(0x96, zero);
		code.action(0x87, { r });
		code.op(0x17);
	}
	const size_t loop = code.bytes.size();
	std::vector<uint8_t> operands;
	Code::reg(operands, 2);
	Code::reg(operands, 1);
	Code::number(operands, 2);
	code.action(0x96, operands);
	code.op(0x0C);	// Multiply
	code.op(0x0A);	// Add
	code.action(0x87, { 2 });
	code.op(0x17);
	std::vector<uint8_t> counter;
	Code::reg(counter, 1);
	code.action(0x96, counter);
	code.op(0x50);	// Increment
	code.action(0x87, { 1 });
	std::vector<uint8_t> limit;
	Code::number(limit, float(state.range(0)));
	code.action(0x96, limit);
	code.op(0x48);	// Less2
	code.ifBackTo(loop);
	code.op(0x00);
	runProgram(state, code, 6 + 11 * state.range(0));
}
BENCHMARK(BM_ArithmeticLoop)->Arg(c_longLoop)->Arg(c_shortLoop)->Unit(benchmark::kMillisecond);

// this.m = function (x) { return x + 1; }; r3 = this; r1 = 0; do { r1 = r3.m(r1); } while (r1 < turns):
// 6 actions a turn in the loop and 3 in the method.
void BM_MethodCallLoop(benchmark::State& state)
{
	Code code;
	// "m", 1 parameter, 2 registers, flags, x in r1.
	std::vector<uint8_t> define = { 'm', 0, 1, 0, 2, 0x2A, 0, 1, 'x', 0 };
	std::vector<uint8_t> body;
	{
		Code b;
		std::vector<uint8_t> x;
		Code::reg(x, 1);
		b.action(0x96, x);
		b.op(0x50);	// Increment
		b.op(0x3E);	// Return
		body = b.bytes;
	}
	// From an array: GCC 12 misreads two push_backs of the size here as a write past the vector's end.
	const uint8_t bodySize[] = { uint8_t(body.size()), uint8_t(body.size() >> 8) };
	define.insert(define.end(), std::begin(bodySize), std::end(bodySize));
	code.action(0x8E, define);
	code.bytes.insert(code.bytes.end(), body.begin(), body.end());

	std::vector<uint8_t> self;
	Code::string(self, "this");
	code.action(0x96, self);
	code.op(0x1C);	// GetVariable
	code.action(0x87, { 3 });
	code.op(0x17);
	std::vector<uint8_t> zero;
	Code::number(zero, 0);
	code.action(0x96, zero);
	code.action(0x87, { 1 });
	code.op(0x17);

	const size_t loop = code.bytes.size();
	std::vector<uint8_t> call;
	Code::reg(call, 1);
	Code::number(call, 1);
	Code::reg(call, 3);
	Code::string(call, "m");
	code.action(0x96, call);
	code.op(0x52);	// CallMethod
	code.action(0x87, { 1 });
	std::vector<uint8_t> limit;
	Code::number(limit, float(state.range(0)));
	code.action(0x96, limit);
	code.op(0x48);	// Less2
	code.ifBackTo(loop);
	code.op(0x00);
	runProgram(state, code, 8 + 9 * state.range(0));
}
BENCHMARK(BM_MethodCallLoop)->Arg(c_longLoop)->Arg(c_shortLoop)->Unit(benchmark::kMillisecond);

}
