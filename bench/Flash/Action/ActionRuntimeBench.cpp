#include <benchmark/benchmark.h>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionGlobal.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsArray.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

Ref<ActionContext> makeContext()
{
	return Ref<ActionContext>(new ActionContext(nullptr, nullptr, Ref<ActionGlobal>(new ActionGlobal())));
}

void add(CallArgs& ca)
{
	ca.ret = ActionValue(ca.args[0].asNumber() + ca.args[1].asNumber());
}

void subtract(CallArgs& ca)
{
	ca.ret = ActionValue(ca.args[0].asNumber() - ca.args[1].asNumber());
}

// Copying a string value shares its text: one count increment, no allocation.
void BM_CopyStringValue(benchmark::State& state)
{
	const ActionValue source(L"a text of some length that is never copied");
	for (auto _ : state)
	{
		ActionValue copy(source);
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_CopyStringValue);

// A script call of a native function with two arguments, as the interpreter makes it.
void BM_NativeCallFromFrame(benchmark::State& state)
{
	Ref<ActionContext> context = makeContext();
	Ref<ActionFunction> function = createNativeMethod(&add);
	ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
	ActionValuePool& pool = context->getPool();
	const int32_t mark = pool.getOffset();
	for (auto _ : state)
	{
		frame.getStack().push(ActionValue(2.0f));
		frame.getStack().push(ActionValue(1.0f));
		frame.getStack().push(ActionValue(2.0f));
		ActionValue result = function->call(&frame, nullptr);
		benchmark::DoNotOptimize(result);
		pool.setOffset(mark);
	}
}
BENCHMARK(BM_NativeCallFromFrame);

// A member found three links up the "__proto__" chain.
void BM_InheritedMemberLookup(benchmark::State& state)
{
	Ref<ActionObject> objects[4];
	for (int32_t i = 0; i < 4; ++i)
	{
		objects[i] = new ActionObject();
		for (int32_t j = 0; j < 8; ++j)
			objects[i]->setMember(L"member" + std::to_wstring(j), ActionValue(float(j)));
		if (i > 0)
			objects[i]->setMember(L"__proto__", ActionValue(objects[i - 1]));
	}
	objects[0]->setMember(L"inherited", ActionValue(1.0f));
	const std::wstring name = L"inherited";
	ActionValue value;
	for (auto _ : state)
		benchmark::DoNotOptimize(objects[3]->getMember(name, value));
}
BENCHMARK(BM_InheritedMemberLookup);

/* text.split(delimiter) of "aaa…a" at "aaa…ab", half as long: no piece but the text itself, yet
 * a search that compares the delimiter at every position of the text takes their product.
 */
void BM_SplitAtAlmostMatchingDelimiter(benchmark::State& state)
{
	const size_t length = size_t(state.range(0));
	Ref<ActionContext> context = makeContext();
	const Ref<ActionObject> text = ActionValue(std::wstring(length, L'a')).asObject();
	ActionValue split;
	text->getMember(L"split", split);
	ActionValue delimiter(std::wstring(length / 2 - 1, L'a') + L'b');
	for (auto _ : state)
	{
		ActionValue pieces = split.getFunction()->callWithArguments(context, text, ActionValueArray(&delimiter, 1));
		benchmark::DoNotOptimize(pieces);
	}
}
BENCHMARK(BM_SplitAtAlmostMatchingDelimiter)->Arg(262144)->Arg(1048576)->Unit(benchmark::kMillisecond);

void BM_NumberToText(benchmark::State& state)
{
	const ActionValue value(3.14159265f);
	for (auto _ : state)
		benchmark::DoNotOptimize(value.asString());
}
BENCHMARK(BM_NumberToText);

// Array.sort with a native compare function over reversed numbers.
void BM_ArraySortWithCompareFunction(benchmark::State& state)
{
	Ref<ActionContext> context = makeContext();
	Ref<ActionFunction> compare = createNativeMethod(&subtract);
	ActionValue sort;
	for (auto _ : state)
	{
		state.PauseTiming();
		Ref<Array> array(new Array());
		for (int64_t i = state.range(0); i > 0; --i)
			array->push(ActionValue(float(i)));
		array->getMember(L"sort", sort);
		ActionValue argument(compare);
		context->getPool().flush();
		state.ResumeTiming();
		sort.getFunction()->callWithArguments(context, array, ActionValueArray(&argument, 1));
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArraySortWithCompareFunction)->Arg(100)->Arg(1000);

// An object made and released, outside any script (0) and while a context's code runs (1), which
// then counts it among the context's objects.
void BM_ObjectMadeAndReleased(benchmark::State& state)
{
	Ref<ActionContext> context = makeContext();
	ActionContext::ObjectScope scope(state.range(0) ? context.ptr() : nullptr);
	for (auto _ : state)
	{
		Ref<ActionObject> object(new ActionObject());
		benchmark::DoNotOptimize(object.ptr());
	}
}
BENCHMARK(BM_ObjectMadeAndReleased)->Arg(0)->Arg(1);

// An array of a context filled one push at a time with N numbers, emptied by splice and let go of:
// the room it keeps is counted as it grows.
void BM_ArrayFilledAndEmptied(benchmark::State& state)
{
	Ref<ActionContext> context = makeContext();
	ActionContext::ObjectScope scope(context);
	for (auto _ : state)
	{
		Ref<Array> array(new Array());
		for (int64_t i = 0; i < state.range(0); ++i)
			array->push(ActionValue(float(i)));
		benchmark::DoNotOptimize(array->splice(0, uint32_t(state.range(0)), nullptr, 0));
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayFilledAndEmptied)->Arg(16)->Arg(100000);

// Collection over a context holding N objects still reached from outside, and N pairs that only
// hold each other (freed at each pass, made again untimed).
void BM_CollectCycles(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	Ref<ActionContext> context = makeContext();
	Ref<Array> kept;
	{
		ActionContext::ObjectScope scope(context);
		kept = new Array();
		for (int32_t i = 0; i < count; ++i)
			kept->push(ActionValue(Ref<ActionObject>(new ActionObject())));
	}
	for (auto _ : state)
	{
		state.PauseTiming();
		{
			ActionContext::ObjectScope scope(context);
			for (int32_t i = 0; i < count; ++i)
			{
				Ref<ActionObject> a = new ActionObject();
				Ref<ActionObject> b = new ActionObject();
				a->setMember(L"b", ActionValue(b));
				b->setMember(L"a", ActionValue(a));
			}
		}
		state.ResumeTiming();
		benchmark::DoNotOptimize(context->collectCycles());
	}
	state.SetItemsProcessed(state.iterations() * 3 * count);
}
BENCHMARK(BM_CollectCycles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}
