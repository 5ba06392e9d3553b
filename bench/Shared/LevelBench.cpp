#include <benchmark/benchmark.h>
#include "LevelTestSupport.h"
#include "Shared/Level/LevelBuilder.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Player/PlayerEntity.h"
#include "World/Entity/EntityUpdate.h"

namespace
{

using namespace game;
using namespace game::test;

const wchar_t* const c_blockScript = L"function eventPixelated(self, context) end";

const wchar_t* const c_levelScript = LR"(
function eventInit(self, context) self:initPixelate(context) end
function eventTick(self, context, time) self:updatePixelate(context, time) end
)";

//! A 10 × 10 floor of blocks of every kind with a flower on every seventh and a button under every eleventh.
Ref<LevelEntityData> hundredBlocks()
{
	Ref<LevelEntityData> data = makeDozenLevel(Guid(), Guid());
	data->m_voxas.clear();
	for (int32_t i = 0; i < 100; ++i)
	{
		LevelEntityData::PlacedVoxa placed = placedAt(Vector4(float(i % 10), 0.0f, float(i / 10), 1.0f), i % 3);
		placed.m_voxaRotation = i % 4;
		placed.m_randomNumbers[0] = float(i % 7) / 7.0f;
		placed.m_pickupUpInstanceId = i % 7 == 0 ? PickupFlower : -1;
		placed.m_pickupDownInstanceId = i % 11 == 0 ? PickupButton : -1;
		data->m_voxas.push_back(placed);
	}
	return data;
}

//! Building the level from its description: 100 blocks with bodies and visuals, their pickups and the ball.
void BM_BuildHundredBlockLevel(benchmark::State& state)
{
	LevelRig level({ c_blockScript, L"", L"", c_levelScript, L"" }, hundredBlocks());
	PlayerRig& rig = level.rig;
	for (auto _ : state)
	{
		rig.builder->begin(nullptr);
		Ref<LevelEntity> built = buildLevel(level.levelData, rig.builder, rig.database.resourceManager);
		rig.builder->end();
		benchmark::DoNotOptimize(built.ptr());
		state.PauseTiming();
		built->destroy();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_BuildHundredBlockLevel)->Iterations(50)->Unit(benchmark::kMillisecond);

//! One fixed step of the level with its script pixelating blocks as the ball rolls across.
void BM_HundredBlockLevelStep(benchmark::State& state)
{
	LevelRig level({ c_blockScript, L"", L"", c_levelScript, L"" }, hundredBlocks());
	PlayerRig& rig = level.rig;
	rig.key(input::DefaultControlType::KeyUP, true);
	for (auto _ : state)
		rig.step();
	state.counters["pixelated"] = rig.level->getPixelatedVoxaCount();
}
BENCHMARK(BM_HundredBlockLevelStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}
