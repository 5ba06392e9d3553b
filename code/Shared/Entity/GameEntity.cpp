/*
 * Connects an entity in the world with the script that gives it behaviour. Events from the game
 * pass through hasEvent, which brings the script context up to date and tests a mask of the
 * functions the script has, and then run in that context. Collision and trigger events come in
 * pairs of enter and leave; one the script context refuses is kept in a waiting list, merged with
 * what happens to the pair meanwhile, and tried again later. The rest lets scripts play sounds,
 * effects and rumble and keep named references to other entities.
 */
#include <algorithm>
#include "Core/Log/Log.h"
#include "Framework/IAudioServer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IInputServer.h"
#include "Framework/IResourceServer.h"
#include "Input/IInputDevice.h"
#include "Input/InputSystem.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Script/ScriptContextFactory.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/GameContext.h"
#include "Shared/Entity/TransientEntity.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "Sound/Sound.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundFilter.h"
#include "Spray/EffectEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/GroupEntity.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.GameEntity", GameEntity, world::SpatialEntity)

namespace
{

// Ties one bit of the event mask to the script function that answers it. An event missing from the
// table below never gets its bit, so hasEvent stays false for it.
struct EventName
{
	int32_t bit;
	const wchar_t* name;
};

// In the order in which the script is asked for them.
const EventName c_events[] = {
	{ GameEntity::EvInit, L"eventInit" },
	{ GameEntity::EvTick, L"eventTick" },
	{ GameEntity::EvCollideEnter, L"eventCollideEnter" },
	{ GameEntity::EvCollideLeave, L"eventCollideLeave" },
	{ GameEntity::EvCollideUpdate, L"eventCollideUpdate" },
	{ GameEntity::EvTriggerEnter, L"eventTriggerEnter" },
	{ GameEntity::EvTriggerLeave, L"eventTriggerLeave" },
	{ GameEntity::EvPixelated, L"eventPixelated" },
	{ GameEntity::EvDestroy, L"eventDestroy" },
	{ GameEntity::EvToggleSwitch, L"eventToggleSwitch" },
	{ GameEntity::EvCollide90Enter, L"eventCollide90Enter" },
};

// These names have to match those in c_events: the table decides whether an event is present,
// while these strings decide which function is called.
const std::wstring c_eventInit = L"eventInit";
const std::wstring c_eventDestroy = L"eventDestroy";
const std::wstring c_eventTick = L"eventTick";
const std::wstring c_eventCollideEnter = L"eventCollideEnter";
const std::wstring c_eventCollideLeave = L"eventCollideLeave";
const std::wstring c_eventCollideUpdate = L"eventCollideUpdate";
const std::wstring c_eventCollide90Enter = L"eventCollide90Enter";
const std::wstring c_eventTriggerEnter = L"eventTriggerEnter";
const std::wstring c_eventTriggerLeave = L"eventTriggerLeave";
const std::wstring c_eventPixelated = L"eventPixelated";
const std::wstring c_eventToggleSwitch = L"eventToggleSwitch";

//! The entity's transform applied to the origin; the origin for an entity without one.
Vector4 getWorldPosition(const world::Entity* entity)
{
	Transform transform;
	if (const world::SpatialEntity* spatial = checkedCast<world::SpatialEntity>(entity))
		spatial->getTransform(transform);
	return transform.getTranslation().asPoint();
}

// Only a GameEntity carries the destroyed mark; an entity of another kind counts as not destroyed.
bool isDestroyedEntity(const world::Entity* entity)
{
	const GameEntity* gameEntity = checkedCast<GameEntity>(entity);
	return gameEntity && gameEntity->isDestroyed();
}

}

// The events are looked up at once, so the first event finds the mask ready unless the script has
// been reloaded by then.
GameEntity::GameEntity(const resource::ResourceRef<script::IScriptContext>& script, GameEntityResources* resources)
:	m_script(script)
,	m_resources(resources)
{
	prepareScript();
}

GameEntity::~GameEntity() = default;

// The destroyed flag is never taken back here, and prepareScript refuses once it is set, so no
// later event reaches the script. For that reason eventDestroy has to be called before this.
// Sounds, effects and rumble end as well, since they need the resources let go below.
void GameEntity::destroy()
{
	m_destroyed = true;
	m_insideTrigger.clear();
	m_collisionPartners.clear();
	m_waiting.clear();
	// Entities that name each other (as scripts may make them do) would otherwise hold one another for ever.
	m_references.clear();
	m_referenceNames.clear();
	m_resources = nullptr;
	// The script's context holds this entity while scripts keep it; letting go here breaks the cycle.
	m_scriptContext = nullptr;
	m_script = resource::ResourceRef<script::IScriptContext>();
}

// The name maps to the index the entity is about to get. A name used twice leads to the later
// entity, while both stay in the list: adding "door" at 0 and again at 1 makes the look-up by name
// return 1, with a count of 2.
void GameEntity::addReference(const std::wstring& name, world::Entity* entity)
{
	m_referenceNames[name] = int32_t(m_references.size());
	m_references.push_back(entity);
}

// Partners and waiting events are dropped without telling the script of any leave. A tick rate and
// a trigger radius of zero switch ticks and triggers off until they are set again. References and
// the switch state are kept.
void GameEntity::reset()
{
	m_collisionPartners.clear();
	m_insideTrigger.clear();
	m_waiting.clear();
	m_tickRate = 0.0f;
	m_tickAccumulator = 0.0f;
	m_triggerRadius = 0.0f;
	m_allowedToRender = true;
}

int32_t GameEntity::getReferenceCount() const
{
	return int32_t(m_references.size());
}

// Scripts call this directly with an index of their choosing, so the range is tested from both
// ends before the conversion to unsigned.
world::Entity* GameEntity::getReference(int32_t index) const
{
	if (index < 0 || index >= int32_t(m_references.size()))
		return nullptr;
	return m_references[uint32_t(index)];
}

world::Entity* GameEntity::getReferenceByName(const std::wstring& name) const
{
	auto it = m_referenceNames.find(name);
	return it != m_referenceNames.end() ? getReference(it->second) : nullptr;
}

// Makes the context and the event mask fit to use; true means both are. A mask of -1 means the
// events have not been looked up yet, while 0 means they have and the script answers none, so a
// script without events is not asked again on each call.
bool GameEntity::prepareScript()
{
	if (m_destroyed)
		return false;

	// A reloaded script puts a new context into the handle; its events are looked up again.
	m_script.validate();
	Ref<script::IScriptContext> current = m_script.get();
	// Comparing the contexts themselves detects a reload; the old mask would describe functions
	// the new script may not have.
	if (current != m_scriptContext)
	{
		m_scriptContext = current;
		m_eventMask = -1;
	}
	if (!m_scriptContext)
		return false;
	if (m_eventMask != -1)
		return true;

	m_eventMask = 0;
	// In a level's load the look-ups share the load's script time with the top levels: a script may
	// make every look-up run its own code.
	const script::ScriptContextFactory::LoadTime loadTime;
	for (const EventName& event : c_events)
	{
		// Where the frame's time leaves no script to ask, the answer is yes unless the name is plainly unset.
		if (m_scriptContext->haveFunction(event.name))
			m_eventMask |= event.bit;
	}
	return true;
}

// The order of the two tests matters: before prepareScript has run, the mask may belong to an
// older context or still be -1, in which every bit reads as set.
bool GameEntity::hasEvent(int32_t bit)
{
	return prepareScript() && (m_eventMask & bit) != 0;
}

// Needs a context, so callers go through hasEvent or prepareScript first. The result is false when
// the context refused the call. Only the enter and leave pairs act on that and keep the event;
// init, destroy and the switch let a refused event go.
bool GameEntity::callEvent(const std::wstring& name, GameContext* context, world::Entity* other)
{
	// The script may let go of this entity or reload its own context while it runs.
	Ref<GameEntity> self(this);
	Ref<script::IScriptContext> scriptContext = m_scriptContext;
	const script::Any argv[] = { script::Any(static_cast<Object*>(context)), script::Any(static_cast<Object*>(other)) };
	scriptContext->executeMethod(this, name, other ? 2 : 1, argv);
	return !scriptContext->wasRefused();
}

void GameEntity::eventInit(GameContext* context)
{
	if (hasEvent(EvInit))
		callEvent(c_eventInit, context);
}

void GameEntity::eventDestroy(GameContext* context)
{
	if (hasEvent(EvDestroy))
		callEvent(c_eventDestroy, context);
}

// Gathers frame time until the rate is reached and hands the script the time gathered instead of
// that of one frame. With a rate of 0.1 and frames of 0.04, the sums are 0.04, 0.08 and 0.12, so
// the third frame calls the script. A rate of zero gathers nothing.
void GameEntity::eventTick(GameContext* context, float deltaTime)
{
	if (m_tickRate == 0.0f)
		return;
	m_tickAccumulator += deltaTime;
	if (m_tickAccumulator < m_tickRate || !hasEvent(EvTick))
		return;

	Ref<GameEntity> self(this);
	Ref<script::IScriptContext> scriptContext = m_scriptContext;
	callTick(scriptContext, m_tickAccumulator, [&](float gathered) {
		const script::Any argv[] = { script::Any(static_cast<Object*>(context)), script::Any(gathered) };
		scriptContext->executeMethod(this, c_eventTick, 2, argv);
	});
}

// Time gathered under the old rate is dropped, so the first tick comes a full new period after
// this call.
void GameEntity::setEventTickRate(float rate)
{
	m_tickRate = rate;
	m_tickAccumulator = 0.0f;
}

// Works out afresh whether the other entity is inside, and compares that with the set of those
// whose enter has been told. The set is filled only by a told enter, so a script with a leave
// event but no enter event hears of neither. One with enter but no leave is told once, and the
// entity then stays in the set until a reset or destroy.
void GameEntity::updateTriggers(GameContext* context, world::Entity* other)
{
	if (m_triggerRadius <= 0.0f || !prepareScript())
		return;

	Transform transform;
	getTransform(transform);
	// The sphere sits a quarter unit above the entity's origin, along the entity's own up axis, so
	// it turns with the entity.
	const Vector4 centre = transform * Vector4(0.0f, 0.25f, 0.0f, 1.0f);
	const Vector4 offset = getWorldPosition(other) - centre;
	const Ref<world::Entity> key(other);
	// Squares are compared to spare a root. With a radius of 2, a distance of 1.9 gives 3.61
	// against 4 and is inside; a distance of exactly 2 is outside.
	if (dot3(offset, offset) < m_triggerRadius * m_triggerRadius)
	{
		if (!(m_eventMask & EvTriggerEnter))
			return;
		// A pair with a waiting event goes on even when nothing has changed, which tries a refused
		// enter again or cancels a leave not yet told. Otherwise only an entity not yet in the set
		// counts as entering.
		if (isWaiting(other, Pairing::Trigger) || (m_insideTrigger.find(key) == m_insideTrigger.end() && !isDestroyedEntity(other)))
			pairEntered(context, other, Pairing::Trigger);
	}
	else
	{
		if (!(m_eventMask & EvTriggerLeave))
			return;
		if (isWaiting(other, Pairing::Trigger) || m_insideTrigger.find(key) != m_insideTrigger.end())
			pairLeft(context, other, Pairing::Trigger);
	}
}

// Unlike the trigger test, this does not look whether the pair is already entered: a repeated call
// tells the script again, so the caller reports a contact once.
void GameEntity::eventCollideEnter(GameContext* context, world::Entity* other)
{
	if (!hasEvent(EvCollideEnter) || isDestroyedEntity(other))
		return;
	pairEntered(context, other, Pairing::Collide);
}

// A leave counts only for a pair that has entered or has an event waiting; any other is ignored.
void GameEntity::eventCollideLeave(GameContext* context, world::Entity* other)
{
	if (!hasEvent(EvCollideLeave) || (!isCollidingWith(other) && !isWaiting(other, Pairing::Collide)))
		return;
	pairLeft(context, other, Pairing::Collide);
}

// An update the context refuses is not kept, unlike an enter or a leave.
void GameEntity::eventCollideUpdate(GameContext* context, world::Entity* other, float deltaTime)
{
	// Not before a waiting enter has been told, nor after a waiting leave.
	if (!hasEvent(EvCollideUpdate) || !isCollidingWith(other) || isDestroyedEntity(other) || isWaiting(other, Pairing::Collide))
		return;
	Ref<GameEntity> self(this);
	Ref<script::IScriptContext> scriptContext = m_scriptContext;
	const script::Any argv[] = { script::Any(static_cast<Object*>(context)), script::Any(static_cast<Object*>(other)), script::Any(deltaTime) };
	scriptContext->executeMethod(this, c_eventCollideUpdate, 3, argv);
}

void GameEntity::deliverWaitingEvents(GameContext* context)
{
	if (m_waiting.empty() || !prepareScript())
		return;
	Ref<GameEntity> self(this);
	std::vector<WaitingEvent> waiting;
	// The list is emptied before the scripts run. An event refused again goes into the fresh
	// m_waiting and is tried at the next call, and scripts that cause new events do not disturb
	// the loop.
	waiting.swap(m_waiting);
	for (WaitingEvent& event : waiting)
	{
		if (m_destroyed)
			return;
		deliver(context, std::move(event));
	}
}

// The pair's waiting entry is taken out first, so the new enter is merged with it instead of being
// queued beside it. For example, a refused enter waits as Enter, becomes EnterLeave when the pair
// parts, and turns back into Enter here when the pair meets again.
void GameEntity::pairEntered(GameContext* context, world::Entity* other, Pairing pairing)
{
	WaitingEvent event;
	if (takeWaiting(other, pairing, event))
	{
		// Back before its leave was told: neither is.
		if (event.waiting == Waiting::Leave)
			return;
		// Gone and back before its enter was told: the enter alone waits.
		event.waiting = Waiting::Enter;
		deliver(context, std::move(event));
		return;
	}
	if (!runEnter(context, other, pairing))
		m_waiting.push_back(WaitingEvent{ other, pairing, Waiting::Enter });
}

// An enter not yet told becomes EnterLeave and goes back to the list, so the script later hears
// both in order. A waiting leave is tried again at once.
void GameEntity::pairLeft(GameContext* context, world::Entity* other, Pairing pairing)
{
	WaitingEvent event;
	if (takeWaiting(other, pairing, event))
	{
		if (event.waiting == Waiting::Enter)
			event.waiting = Waiting::EnterLeave;
		if (event.waiting == Waiting::Leave)
			deliver(context, std::move(event));
		else
			m_waiting.push_back(std::move(event));
		return;
	}
	if (!runLeave(context, other, pairing))
		m_waiting.push_back(WaitingEvent{ other, pairing, Waiting::Leave });
}

// Entity and pairing both have to match: the same entity may wait as a collision and as a trigger
// at the same time.
std::vector<GameEntity::WaitingEvent>::const_iterator GameEntity::findWaiting(world::Entity* other, Pairing pairing) const
{
	return std::find_if(m_waiting.begin(), m_waiting.end(), [&](const WaitingEvent& event) { return event.other == other && event.pairing == pairing; });
}

// The entry is copied out and then erased, so a caller that still needs it has to deliver it or
// put it back.
bool GameEntity::takeWaiting(world::Entity* other, Pairing pairing, WaitingEvent& outEvent)
{
	const auto found = findWaiting(other, pairing);
	if (found == m_waiting.end())
		return false;
	outEvent = *found;
	m_waiting.erase(found);
	return true;
}

bool GameEntity::isWaiting(world::Entity* other, Pairing pairing) const
{
	return findWaiting(other, pairing) != m_waiting.end();
}

// Tells what has waited, the enter before the leave, and queues again whatever is refused.
void GameEntity::deliver(GameContext* context, WaitingEvent event)
{
	if (event.waiting != Waiting::Leave)
	{
		// An entity destroyed meanwhile is forgotten, as a partner is.
		if (isDestroyedEntity(event.other))
			return;
		if (!runEnter(context, event.other, event.pairing))
		{
			m_waiting.push_back(std::move(event));
			return;
		}
		// When the enter script destroyed this entity, its context is gone, and going on to the
		// leave would call through a null context.
		if (event.waiting == Waiting::Enter || m_destroyed)
			return;
	}
	if (!runLeave(context, event.other, event.pairing))
	{
		// The enter has been told by now, so only the leave goes on waiting; keeping EnterLeave
		// would tell the enter twice.
		event.waiting = Waiting::Leave;
		m_waiting.push_back(std::move(event));
	}
}

// The partner is recorded only after the script has been told, so a refused enter leaves
// isCollidingWith false and no collision update gets ahead of it.
bool GameEntity::runEnter(GameContext* context, world::Entity* other, Pairing pairing)
{
	if (!callEvent(pairing == Pairing::Collide ? c_eventCollideEnter : c_eventTriggerEnter, context, other))
		return false;
	// The script may have destroyed this entity, which emptied the lists; adding the partner now
	// would fill them again. True is returned so that nothing is queued.
	if (m_destroyed)
		return true;
	if (pairing == Pairing::Collide)
		m_collisionPartners.push_back(other);
	else
		m_insideTrigger.insert(Ref<world::Entity>(other));
	return true;
}

bool GameEntity::runLeave(GameContext* context, world::Entity* other, Pairing pairing)
{
	// A partner destroyed meanwhile is only forgotten.
	const bool told = !isDestroyedEntity(other);
	if (pairing == Pairing::Trigger)
	{
		// Out of the set first: the script may look at the trigger again while it runs.
		const Ref<world::Entity> key(other);
		m_insideTrigger.erase(key);
		if (!told || callEvent(c_eventTriggerLeave, context, other))
			return true;
		// The call was refused, so the entity counts as inside again until the leave can be told.
		m_insideTrigger.insert(key);
		return false;
	}
	if (told && !callEvent(c_eventCollideLeave, context, other))
		return false;
	// A collision partner is removed only after the call, so isCollidingWith is still true while
	// the leave script runs; for a trigger the order is the reverse.
	m_collisionPartners.remove(other);
	return true;
}

void GameEntity::eventCollide90Enter(GameContext* context, world::Entity* other, float deltaTime)
{
	if (hasEvent(EvCollide90Enter) && !isDestroyedEntity(other))
		callEvent(c_eventCollide90Enter, context, other);
}

// This event is a plain function of the script, not a method on the entity, so the entity itself
// is passed as the first argument, before the context.
void GameEntity::eventPixelated(GameContext* context)
{
	if (!hasEvent(EvPixelated))
		return;
	Ref<GameEntity> self(this);
	Ref<script::IScriptContext> scriptContext = m_scriptContext;
	const script::Any argv[] = { script::Any(static_cast<Object*>(this)), script::Any(static_cast<Object*>(context)) };
	scriptContext->executeFunction(c_eventPixelated, 2, argv);
}

// The state flips before the script runs, so isSwitchedOn gives the new state inside the event. It
// flips even when the script has no such event.
void GameEntity::toggleSwitch(GameContext* context)
{
	m_switchedOn = !m_switchedOn;
	if (hasEvent(EvToggleSwitch))
		callEvent(c_eventToggleSwitch, context);
}

Ref<sound::Sound> GameEntity::getSound(GameContext* context, const std::wstring& name) const
{
	if (!m_resources || !context || !context->getEnvironment())
		return nullptr;
	palisar::IAudioServer* audioServer = context->getEnvironment()->getAudioServer();
	if (!audioServer || !audioServer->getSoundSystem())
		return nullptr;
	return m_resources->findSound(name).get();
}

// Starts the sound and returns its channel, or null when a server, the sound or a channel is
// lacking. A positional sound takes the entity's place once, at the start; nothing here moves it
// afterwards.
Ref<sound::SoundChannel> GameEntity::playSound(GameContext* context, const std::wstring& name, int32_t priority, bool positional)
{
	if (!m_resources || !context || !context->getEnvironment())
		return nullptr;
	palisar::IAudioServer* audioServer = context->getEnvironment()->getAudioServer();
	sound::SoundSystem* soundSystem = audioServer ? audioServer->getSoundSystem() : nullptr;
	if (!soundSystem)
		return nullptr;

	Ref<sound::Sound> sound = m_resources->findSound(name).get();
	if (!sound)
	{
		log::debug << L"Failed get sound resource for: " << name << Endl;
		return nullptr;
	}
	Ref<sound::SoundChannel> channel = soundSystem->play(sound, uint32_t(priority), false);
	if (!channel)
	{
		log::debug << L"Failed to acquire sound channel for sound: " << name << Endl;
		return nullptr;
	}

	Transform transform;
	sound::SurroundEnvironment* surroundEnvironment = audioServer->getSurroundEnvironment();
	if (positional && surroundEnvironment && getTransform(transform))
	{
		Ref<sound::SurroundFilter> filter = new sound::SurroundFilter(surroundEnvironment);
		filter->setSpeakerPosition(transform.getTranslation().asPoint());
		channel->setFilter(filter);
	}
	else
		channel->setFilter(nullptr);

	// Full volume unless a save game gives the player's own setting, which the temporary factor
	// scales while its time lasts. A setting of 0.8 and a factor of 0.5 give 0.4; a factor of 1.5
	// would give 1.2 and is cut to 1.
	float volume = 1.0f;
	if (GameEnvironment* gameEnvironment = context->getGameEnvironment())
	{
		if (SaveGameData* saveGame = gameEnvironment->getGameData() ? gameEnvironment->getGameData()->getSaveGameData() : nullptr)
			volume = saveGame->m_soundFxVolume;
	}
	if (context->getTemporaryVolumeTime() > 0.0f)
		volume *= context->getTemporaryVolumeFactor();
	channel->setVolume(std::min(std::max(volume, 0.0f), 1.0f));
	return channel;
}

void GameEntity::spawnEffect(GameContext* context, const std::wstring& name)
{
	if (!m_resources || !context)
		return;
	resource::ResourceRef<spray::Effect> effect = m_resources->findEffect(name);
	if (!effect.get())
		return;

	Transform transform;
	// A player with a movement state is placed by that state's position and heading; other
	// entities use their own transform.
	if (const PlayerEntity* player = checkedCast<PlayerEntity>(this); player && player->getMovementState())
	{
		const MovementState* state = player->getMovementState();
		transform = Transform(state->m_position, state->m_heading);
	}
	else if (!getTransform(transform))
		return;

	palisar::IResourceServer* resourceServer = context->getEnvironment() ? context->getEnvironment()->getResourceServer() : nullptr;
	world::GroupEntity* rootGroup = context->getRootGroup();
	if (!resourceServer || !rootGroup)
		return;

	Ref<spray::EffectEntity> effectEntity = new spray::EffectEntity(transform, resourceServer->getResourceManager(), effect);
	const world::EntityUpdate firstUpdate(1.0f / 60.0f);
	effectEntity->update(&firstUpdate);
	// The effect joins the root group and not this entity, so destroying this entity does not take
	// the effect along.
	rootGroup->addEntity(new TransientEntity(rootGroup, effectEntity, effect.get()->getDuration()));
}

void GameEntity::playRumble(GameContext* context, const std::wstring& name)
{
	if (!m_resources || !context || !context->getEnvironment() || !context->getGameEnvironment())
		return;
	DynamicGameData* gameData = context->getGameEnvironment()->getGameData();
	SaveGameData* saveGame = gameData ? gameData->getSaveGameData() : nullptr;
	if (!saveGame || !saveGame->m_rumbleEnabled)
		return;
	Ref<input::RumbleEffect> effect = m_resources->findRumble(name).get();
	palisar::IInputServer* inputServer = context->getEnvironment()->getInputServer();
	if (!effect || !inputServer || !inputServer->getRumbleEffectPlayer() || !inputServer->getInputSystem())
		return;
	input::InputSystem* inputSystem = inputServer->getInputSystem();
	// The effect plays on every device that supports rumble, not on one chosen player's alone.
	for (int32_t i = 0; i < inputSystem->getDeviceCountAll(); ++i)
	{
		Ref<input::IInputDevice> device = inputSystem->getDeviceByIndex(i);
		if (device && device->supportRumble())
			inputServer->getRumbleEffectPlayer()->play(effect, device);
	}
}

// Records the contact without telling the script of an enter; a later eventCollideLeave for the
// pair is still told.
void GameEntity::addCollisionPartner(world::Entity* entity)
{
	m_collisionPartners.push_back(entity);
}

void GameEntity::removeCollisionPartner(world::Entity* entity)
{
	m_collisionPartners.remove(entity);
}

bool GameEntity::isCollidingWith(world::Entity* entity) const
{
	if (!entity)
		return false;
	return m_collisionPartners.find(m_collisionPartners.begin(), m_collisionPartners.end(), entity) != m_collisionPartners.end();
}

// Null gives zero, the same as two entities in one place, so a caller that must tell these apart
// has to test for null itself. An entity without a transform is measured from the origin.
float GameEntity::getDistanceToEntity(world::Entity* entity) const
{
	if (!entity)
		return 0.0f;
	return length3(getWorldPosition(entity) - getWorldPosition(this));
}

script::Any GameEntity::invokeScript(const std::wstring& methodName, uint32_t argc, const script::Any* argv)
{
	if (!prepareScript())
		return script::Any();
	Ref<GameEntity> self(this);
	Ref<script::IScriptContext> scriptContext = m_scriptContext;
	return scriptContext->executeMethod(this, methodName, argc, argv);
}

namespace
{

//! What scripts may keep in an entity's references, which live outside their memory limit: the
//! levels' own lists are short.
constexpr size_t MaxScriptReferenceName = 256;
constexpr int32_t MaxScriptReferences = 1024;

// The limits apply to scripts alone; native code calls addReference directly. With 1023 references
// there is room for one more, and at 1024 there is none.
void scriptAddReference(GameEntity* entity, const std::wstring& name, world::Entity* other)
{
	const bool room = entity->getReferenceCount() < MaxScriptReferences;
	if (acceptScriptName(L"reference", name, MaxScriptReferenceName, room, L"an entity keeps " + std::to_wstring(MaxScriptReferences)))
		entity->addReference(name, other);
}

Ref<sound::SoundChannel> scriptPlaySound(GameEntity* entity, GameContext* context, const std::wstring& name, int32_t priority, bool positional)
{
	return entity->playSound(context, name, priority, positional);
}

float scriptGetDistanceToEntity(GameEntity* entity, world::Entity* other)
{
	return entity->getDistanceToEntity(other);
}

bool scriptIsCollidingWith(GameEntity* entity, world::Entity* other)
{
	return entity->isCollidingWith(other);
}

}

void registerGameEntityClass(script::IScriptManager* scriptManager)
{
	Ref<script::AutoScriptClass<GameEntity>> entityClass = new script::AutoScriptClass<GameEntity>();
	entityClass->addMethod(L"reset", &GameEntity::reset);
	entityClass->addMethod(L"addReference", &scriptAddReference);
	entityClass->addMethod(L"getReferenceCount", &GameEntity::getReferenceCount);
	entityClass->addMethod(L"getReference", &GameEntity::getReference);
	entityClass->addMethod(L"getReferenceByName", &GameEntity::getReferenceByName);
	entityClass->addMethod(L"playSound", &scriptPlaySound);
	entityClass->addMethod(L"spawnEffect", &GameEntity::spawnEffect);
	entityClass->addMethod(L"playRumble", &GameEntity::playRumble);
	entityClass->addMethod(L"setTriggerRadius", &GameEntity::setTriggerRadius);
	entityClass->addMethod(L"isCollidingWith", &scriptIsCollidingWith);
	entityClass->addMethod(L"getDistanceToEntity", &scriptGetDistanceToEntity);
	entityClass->addMethod(L"setEventTickRate", &GameEntity::setEventTickRate);
	entityClass->addMethod(L"setUserParameter", &GameEntity::setUserParameter);
	entityClass->addMethod(L"getCompositeAlternative", &GameEntity::getCompositeAlternative);
	entityClass->addMethod(L"setCompositeAlternative", &GameEntity::setCompositeAlternative);
	entityClass->addMethod(L"setAllowedToRender", &GameEntity::setAllowedToRender);
	entityClass->addMethod(L"getAllowedToRender", &GameEntity::getAllowedToRender);
	entityClass->addMethod(L"isSwitchedOn", &GameEntity::isSwitchedOn);
	// A method name not registered above goes to invokeScript, which runs it in the entity's own
	// script; this is how one script calls functions written in another entity's script.
	entityClass->setUnknownMethod(&GameEntity::invokeScript);
	scriptManager->registerClass(entityClass);

	// Scripts receive a channel from playSound, so its class has to be registered for them to use
	// it.
	Ref<script::AutoScriptClass<sound::SoundChannel>> channelClass = new script::AutoScriptClass<sound::SoundChannel>();
	channelClass->addMethod(L"setVolume", &sound::SoundChannel::setVolume);
	channelClass->addMethod(L"isPlaying", &sound::SoundChannel::isPlaying);
	channelClass->addMethod(L"stop", &sound::SoundChannel::stop);
	scriptManager->registerClass(channelClass);
}

}
