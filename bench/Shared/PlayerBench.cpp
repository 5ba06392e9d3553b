#include <chrono>
#include <benchmark/benchmark.h>
#include "PlayerTestSupport.h"
#include "Shared/GameContext.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"

namespace
{

using namespace game;
using namespace game::test;

// Every block reports its contacts and the trigger of every tenth block watches the ball, so the
// events of a step call into Lua as a level's blocks do.
const wchar_t* const c_blockScript = LR"(
contacts = 0
function eventInit(self, context) if math.random(10) == 1 then self:setTriggerRadius(0.75) end end
function eventCollideEnter(self, context, other) contacts = contacts + 1 end
function eventCollideUpdate(self, context, other, time) contacts = contacts + 1 end
function eventCollideLeave(self, context, other) contacts = contacts + 1 end
function eventTriggerEnter(self, context, other) contacts = contacts + 1 end
function eventTriggerLeave(self, context, other) contacts = contacts + 1 end
function eventPlayerLand(self, context, player) contacts = contacts + 1 end
)";

const wchar_t* const c_playerScript = LR"(
function eventSpawn(self, context) self:getMovementState():setAutoMove(true) end
function eventLand(self, context) end
)";

//! A row of 100 blocks with the ball rolling by itself from the first.
std::unique_ptr<PlayerRig> createLevel()
{
	RigDesc desc;
	desc.blocks = 100;
	desc.blockScript = c_blockScript;
	desc.playerScript = c_playerScript;
	auto rig = std::make_unique<PlayerRig>(desc);
	for (GameEntity* entity : rig->entities)
		entity->eventInit(rig->context);
	rig->player->eventSpawn(rig->context);
	return rig;
}

//! One fixed step of the ball on the level: the physics step, input, the entities' updates and ticks, the player step.
void BM_PlayerStep(benchmark::State& state)
{
	std::unique_ptr<PlayerRig> rig = createLevel();
	for (auto _ : state)
		rig->step();
	state.counters["z"] = rig->position().z;
}
BENCHMARK(BM_PlayerStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);

//! The same step without the physics step: the movement controller and the events alone.
void BM_PlayerControllerAndEvents(benchmark::State& state)
{
	std::unique_ptr<PlayerRig> rig = createLevel();
	for (auto _ : state)
	{
		rig->physicsManager->update();
		const auto start = std::chrono::steady_clock::now();
		rig->stepAfterPhysics();
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	state.counters["z"] = rig->position().z;
}
BENCHMARK(BM_PlayerControllerAndEvents)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}
