#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Flash/FlashDisplayList.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

//! A clip whose display list holds the argument's count of empty clips, "clip0" at depth 0 and so on.
struct ClipOfChildren
{
	explicit ClipOfChildren(int32_t count)
	:	sprite(new FlashSprite(1, 30))
	,	clip(sprite->createClip(nullptr, nullptr, 0))
	{
		for (int32_t i = 0; i < count; ++i)
		{
			Ref<FlashSpriteInstance> child = sprite->createClip(nullptr, clip, 1);
			child->setName(L"clip" + std::to_wstring(i));
			clip->getDisplayList().showObject(i, 1, child);
		}
	}

	~ClipOfChildren()
	{
		clip->destroy();
	}

	Ref<FlashSprite> sprite;
	Ref<FlashSpriteInstance> clip;
};

// A member read on a clip looks among its children's names first: here the deepest child's.
void BM_ChildByName(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	ClipOfChildren parent(count);
	const std::wstring name = L"clip" + std::to_wstring(count - 1);
	ActionValue value;
	for (auto _ : state)
	{
		if (!parent.clip->getMember(name, value))
			state.SkipWithError("the child was not found");
		benchmark::DoNotOptimize(value);
	}
}
BENCHMARK(BM_ChildByName)->Arg(16)->Arg(1024)->Arg(30000);

// A name no child has: every member or variable of the clip itself is looked up so.
void BM_ChildByMissingName(benchmark::State& state)
{
	ClipOfChildren parent(int32_t(state.range(0)));
	const std::wstring name = L"onEnterFrame";
	ActionValue value;
	for (auto _ : state)
	{
		const bool found = parent.clip->getMember(name, value);
		benchmark::DoNotOptimize(found);
	}
}
BENCHMARK(BM_ChildByMissingName)->Arg(16)->Arg(1024)->Arg(30000);

// Placing the argument's count of named clips and removing them again, first to last: what keeping the names costs.
void BM_PlaceAndRemoveChildren(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	Ref<FlashSprite> sprite = new FlashSprite(1, 30);
	Ref<FlashSpriteInstance> clip = sprite->createClip(nullptr, nullptr, 0);
	std::vector<Ref<FlashSpriteInstance>> children;
	for (auto _ : state)
	{
		state.PauseTiming();
		children.clear();
		for (int32_t i = 0; i < count; ++i)
		{
			children.push_back(sprite->createClip(nullptr, clip, 1));
			children.back()->setName(L"clip" + std::to_wstring(i));
		}
		state.ResumeTiming();
		FlashDisplayList& list = clip->getDisplayList();
		for (int32_t i = 0; i < count; ++i)
			list.showObject(i, 1, children[size_t(i)]);
		for (const Ref<FlashSpriteInstance>& child : children)
			list.removeObject(child);
	}
	state.SetItemsProcessed(state.iterations() * count);
	clip->destroy();
}
BENCHMARK(BM_PlaceAndRemoveChildren)->Arg(16)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

}
