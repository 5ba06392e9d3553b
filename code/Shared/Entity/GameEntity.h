#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Resource/ResourceRef.h"
#include "Script/Any.h"
#include "Script/IScriptContext.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::script
{
class IScriptManager;
}

namespace korvane::sound
{
class Sound;
class SoundChannel;
}

namespace korvane::world
{
class WorldContext;
class WorldRenderView;
}

namespace game
{

class GameContext;
class GameEntityResources;

/*! Base of every level entity with behaviour of its own (the ball, blocks, pickups, triggers):
 * its own script, whose global functions named after events are called with the entity as self
 * and the game context first; named references to other entities; collision partners and the
 * set of entities inside its trigger radius; an event tick with its own rate; sound and rumble
 * playback from its resource tables.
 *
 * An entity that has been destroyed sends no further events, so an event that destroys another
 * entity leaves the rest of the step without events for it, and scripts are never handed a
 * destroyed entity.
 *
 * A call that the frame's script time refuses (FrameBudget) runs nothing, and changes nothing of its
 * pair: a tick keeps its gathered time; an enter (collision or trigger) waits and is told when it can
 * run, before the leave and the updates of its pair, even once the other has gone (then with its
 * leave); a leave waits as well, the pair still counting as touching. Coming back before a waiting
 * leave ran cancels both. deliverWaitingEvents tells what waits, once a step.
 */
class GameEntity : public korvane::world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	//! Event mask bits, in the order in which they are looked up.
	enum EventBit : int32_t
	{
		EvInit = 0x1,
		EvTick = 0x2,
		EvCollideEnter = 0x4,
		EvCollideLeave = 0x8,
		EvCollideUpdate = 0x10,
		EvTriggerEnter = 0x20,
		EvTriggerLeave = 0x40,
		EvPixelated = 0x80,
		EvDestroy = 0x100,
		EvToggleSwitch = 0x200,
		EvCollide90Enter = 0x400
	};

	GameEntity(const korvane::resource::ResourceRef<korvane::script::IScriptContext>& script, GameEntityResources* resources);

	~GameEntity() override;

	//! Clears the trigger set and the partners and releases the resources; no event follows.
	void destroy() override;

	//! An earlier entry under the name keeps its slot; the name points to the new one.
	void addReference(const std::wstring& name, korvane::world::Entity* entity) override;

	using korvane::world::Entity::addReference;

	virtual void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView) = 0;

	//! Back to the start of a run for the events.
	virtual void reset();

	virtual int32_t getReferenceCount() const;

	//! Null outside 0 to count - 1.
	virtual korvane::world::Entity* getReference(int32_t index) const;

	virtual korvane::world::Entity* getReferenceByName(const std::wstring& name) const;

	/*! A call refused by a spent frame (a state change whose scripts took the frame's time) is not
	 * made again: the entity goes on as one whose eventInit failed.
	 */
	virtual void eventInit(GameContext* context);

	virtual void eventDestroy(GameContext* context);

	//! Calls eventTick with the whole accumulated time once it reaches the tick rate.
	virtual void eventTick(GameContext* context, float deltaTime);

	//! Zeroes the accumulator; 0 stops the ticks.
	virtual void setEventTickRate(float rate);

	//! One enter while the other is inside the trigger radius, one leave when it goes out.
	virtual void updateTriggers(GameContext* context, korvane::world::Entity* other);

	//! The other becomes a collision partner when the script has the event.
	virtual void eventCollideEnter(GameContext* context, korvane::world::Entity* other);

	virtual void eventCollideLeave(GameContext* context, korvane::world::Entity* other);

	virtual void eventCollideUpdate(GameContext* context, korvane::world::Entity* other, float deltaTime);

	//! The delta time is not passed on to the script.
	virtual void eventCollide90Enter(GameContext* context, korvane::world::Entity* other, float deltaTime);

	virtual void eventPixelated(GameContext* context);

	//! Tells the events that frames with no script time left refused and that still wait, in order.
	virtual void deliverWaitingEvents(GameContext* context);

	/*! True when the entity has a script context and knows which events it defines; fetches the
	 * context again after a reload. False once the entity is destroyed.
	 */
	bool prepareScript();

	//! Flips the switch, then fires eventToggleSwitch.
	void toggleSwitch(GameContext* context);

	//! The sound of that name, or null without resources, sound system or such a name.
	korvane::Ref<korvane::sound::Sound> getSound(GameContext* context, const std::wstring& name) const;

	//! The channel the sound plays on, or null.
	korvane::Ref<korvane::sound::SoundChannel> playSound(GameContext* context, const std::wstring& name, int32_t priority, bool positional);

	/*! Spawns the named effect where the entity is (the ball: where its movement state is) into
	 * the context's root group, for the effect's duration.
	 */
	void spawnEffect(GameContext* context, const std::wstring& name);

	//! Plays the rumble on every device that can rumble, when the saved options allow it.
	void playRumble(GameContext* context, const std::wstring& name);

	void addCollisionPartner(korvane::world::Entity* entity);

	//! Removes the first occurrence.
	void removeCollisionPartner(korvane::world::Entity* entity);

	bool isCollidingWith(korvane::world::Entity* entity) const;

	float getDistanceToEntity(korvane::world::Entity* entity) const;

	bool isDestroyed() const { return m_destroyed; }

	void setTriggerRadius(float radius) { m_triggerRadius = radius; }

	float getTriggerRadius() const { return m_triggerRadius; }

	void setUserParameter(float userParameter) { m_userParameter = userParameter; }

	float getUserParameter() const { return m_userParameter; }

	int32_t getCompositeAlternative() const { return m_compositeAlternative; }

	void setCompositeAlternative(int32_t index) { m_compositeAlternative = index; }

	void setAllowedToRender(bool allowed) { m_allowedToRender = allowed; }

	bool getAllowedToRender() const { return m_allowedToRender; }

	void setSwitchedOn(bool switchedOn) { m_switchedOn = switchedOn; }

	bool isSwitchedOn() const { return m_switchedOn; }

	int32_t getEventMask() const { return m_eventMask; }

	GameEntityResources* getResources() const { return m_resources; }

	//! The script context, valid after prepareScript answered true.
	korvane::script::IScriptContext* getScriptContext() const { return m_scriptContext; }

	//! Runs the entity's own script function of that name, self first; void without a script.
	korvane::script::Any invokeScript(const std::wstring& methodName, uint32_t argc, const korvane::script::Any* argv);

protected:
	/*! Calls the script's function with self, the context and the arguments given; false when the
	 * frame's script time refused the call, which then ran nothing.
	 */
	bool callEvent(const std::wstring& name, GameContext* context, korvane::world::Entity* other = nullptr);

	//! Whether the script defines the event; false without a ready script.
	bool hasEvent(int32_t bit);

private:
	struct EntityLess
	{
		bool operator()(const korvane::Ref<korvane::world::Entity>& a, const korvane::Ref<korvane::world::Entity>& b) const { return a.ptr() < b.ptr(); }
	};

	korvane::resource::ResourceRef<korvane::script::IScriptContext> m_script;
	korvane::Ref<korvane::script::IScriptContext> m_scriptContext;
	korvane::Ref<GameEntityResources> m_resources;
	korvane::RefArray<korvane::world::Entity> m_references;
	std::map<std::wstring, int32_t> m_referenceNames;
	//! A pair's events: the collision partners' or the trigger's.
	enum class Pairing : uint8_t
	{
		Collide,
		Trigger
	};

	//! What of a pair waits to be told: its enter, its enter and then its leave, or its leave.
	enum class Waiting : uint8_t
	{
		Enter,
		EnterLeave,
		Leave
	};

	struct WaitingEvent
	{
		korvane::Ref<korvane::world::Entity> other;
		Pairing pairing;
		Waiting waiting;
	};

	korvane::RefArray<korvane::world::Entity> m_collisionPartners;
	std::set<korvane::Ref<korvane::world::Entity>, EntityLess> m_insideTrigger;
	//! Events of pairs that spent frames refused, oldest first; one for each pair at most.
	std::vector<WaitingEvent> m_waiting;
	int32_t m_eventMask = -1;
	float m_tickRate = 0.0f;
	float m_tickAccumulator = 0.0f;
	float m_triggerRadius = 0.0f;
	float m_userParameter = 0.5f;
	int32_t m_compositeAlternative = 0;
	bool m_allowedToRender = true;
	bool m_switchedOn = true;
	bool m_destroyed = false;

	//! The other comes into the pair: told now, or after what of the pair waits.
	void pairEntered(GameContext* context, korvane::world::Entity* other, Pairing pairing);

	//! The other leaves the pair.
	void pairLeft(GameContext* context, korvane::world::Entity* other, Pairing pairing);

	//! The pair's waiting event, or the list's end.
	std::vector<WaitingEvent>::const_iterator findWaiting(korvane::world::Entity* other, Pairing pairing) const;

	//! Takes the pair's waiting event out of the list; false when none waits.
	bool takeWaiting(korvane::world::Entity* other, Pairing pairing, WaitingEvent& outEvent);

	bool isWaiting(korvane::world::Entity* other, Pairing pairing) const;

	//! Tells what waits of the pair; what the frame still refuses waits on.
	void deliver(GameContext* context, WaitingEvent event);

	//! The enter's call and the pair's record; false when the call was refused.
	bool runEnter(GameContext* context, korvane::world::Entity* other, Pairing pairing);

	//! The leave's call and the pair's record; false when the call was refused.
	bool runLeave(GameContext* context, korvane::world::Entity* other, Pairing pairing);
};

/*! Calls a script's tick with the time gathered for it, which starts again from 0 for the call (the
 * script may restart its count); a tick that the frame's script time refused ran nothing, and its
 * time is gathered again for the next one.
 */
template <typename Call>
void callTick(korvane::script::IScriptContext* scriptContext, float& gathered, Call&& call)
{
	const float handed = std::exchange(gathered, 0.0f);
	call(handed);
	if (scriptContext->wasRefused())
		gathered += handed;
}

/*! Registers "game.GameEntity", whose unlisted method names run the entity's own script
 * function, and right after it "korvane.sound.SoundChannel".
 */
void registerGameEntityClass(korvane::script::IScriptManager* scriptManager);

}
