#include <benchmark/benchmark.h>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionGlobal.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/ListenerList.h"
#include "Flash/FlashMoviePlayer.h"

using namespace korvane;
using namespace korvane::flash;

// What a movie at its bounds costs: walking and changing a full listener list, and letting go of
// the largest structure a movie may hold within the time a frame, and a teardown, gives it.

namespace
{

void ignoreCall(CallArgs&)
{
}

Ref<ActionContext> holdingContext()
{
	return Ref<ActionContext>(new ActionContext(nullptr, nullptr, Ref<ActionGlobal>(new ActionGlobal())));
}

//! A list at its bound, the same object over and over, with a native handler.
void fillList(ListenerList& list, const Ref<ActionObject>& listener)
{
	listener->setMember(L"onKeyDown", ActionValue(createNativeMethod(&ignoreCall)));
	for (uint32_t i = 0; i < ListenerList::c_maxListeners; ++i)
		list.add(ActionValue(listener));
}

// One event to every listener of a full list; no copy of the list is made.
void BM_DispatchToAFullList(benchmark::State& state)
{
	Ref<ActionContext> context = holdingContext();
	Ref<ActionObject> listener = new ActionObject();
	ListenerList list;
	fillList(list, listener);
	for (auto _ : state)
		list.dispatch(context, L"onKeyDown");
	state.SetItemsProcessed(int64_t(state.iterations()) * ListenerList::c_maxListeners);
}
BENCHMARK(BM_DispatchToAFullList)->Unit(benchmark::kMicrosecond);

// Removing an object never added from a full list: a look at every entry, nothing built.
void BM_RemoveAnAbsentListener(benchmark::State& state)
{
	Ref<ActionObject> listener = new ActionObject();
	Ref<ActionObject> absent = new ActionObject();
	ListenerList list;
	fillList(list, listener);
	const ActionValue value(absent);
	for (auto _ : state)
		list.remove(value);
}
BENCHMARK(BM_RemoveAnAbsentListener)->Unit(benchmark::kMicrosecond);

//! A context holding `count` objects, each {next: the one before}, the first naming the last when `cycle`; the head.
Ref<ActionObject> chainOf(ActionContext* context, int32_t count, bool cycle)
{
	const ActionContext::ObjectScope scope(context);
	Ref<ActionObject> first = new ActionObject(AsObject::getInstance());
	Ref<ActionObject> link = first;
	for (int32_t i = 1; i < count; ++i)
	{
		Ref<ActionObject> next = new ActionObject(AsObject::getInstance());
		next->setMember(L"next", ActionValue(link));
		link = next;
	}
	if (cycle)
		first->setMember(L"next", ActionValue(link));
	return link;
}

// Letting go of a chain as large as a movie may hold within a frame's share for what earlier frames
// left: the release returns after that share, the rest waits (drained outside the measure).
void BM_ReleaseAChainAtTheBound(benchmark::State& state)
{
	Ref<ActionContext> context = holdingContext();
	for (auto _ : state)
	{
		state.PauseTiming();
		Ref<ActionObject> head = chainOf(context, int32_t(ActionContext::c_maxObjects), false);
		state.ResumeTiming();
		{
			const ActionObject::ReleaseTime releaseTime(FlashMoviePlayer::c_frameReleaseTime);
			head = nullptr;
		}
		state.PauseTiming();
		ActionObject::drainLeftReleases();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_ReleaseAChainAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);

// The collection of a cycle as large as a movie may hold, as a teardown makes it: the look at every
// object, then the garbage let go of for the teardown's share (the rest drained outside the measure).
void BM_CollectACycleAtTheBound(benchmark::State& state)
{
	Ref<ActionContext> context = holdingContext();
	for (auto _ : state)
	{
		state.PauseTiming();
		chainOf(context, int32_t(ActionContext::c_maxObjects), true);
		state.ResumeTiming();
		{
			const ActionObject::ReleaseTime releaseTime(FlashMoviePlayer::c_destroyReleaseTime);
			benchmark::DoNotOptimize(context->collectCycles());
		}
		state.PauseTiming();
		ActionObject::drainLeftReleases();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_CollectACycleAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);

}
