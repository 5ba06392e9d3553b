#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Core/Math/Matrix33.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionScript.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

class ActionContext;
class FlashDisplayList;

/*! One placed instance of a dictionary character: its placement relative to its parent (a 3x3
 * matrix in twips and a colour transform), its instance name, its parent and the clip-event
 * scripts of its place record. Instances are script objects, so movie scripts hold and change
 * them like any object.
 *
 * The event operations are what the player passes down the display lists once per movie frame;
 * the base runs the clip-event scripts of load, enter frame and initialize and ignores input.
 * Handlers run only while the frame's script may run: once its time is up or it was stopped, they
 * are not called, and the walks that pass the frame down end (see FlashSpriteInstance).
 *
 * An instance leaves the stage for good when its display list lets go of it (detach): from then
 * on it, and everything below it, counts as removed, and walks that are under way skip it.
 * Scripts may still hold it; it lives as long as they do.
 */
class FlashCharacterInstance : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	using EventMap = std::map<uint32_t, Ref<ActionScript>>;

	//! Clip-event masks, the SWF ClipEventFlags read as one little-endian 32-bit value.
	enum EventMask : uint32_t
	{
		EmLoad = 1,
		EmEnterFrame = 2,
		EmUnload = 4,
		EmMouseMove = 8,
		EmMouseDown = 16,
		EmMouseUp = 32,
		EmKeyDown = 64,
		EmKeyUp = 128,
		EmData = 256,
		EmInitialize = 512
	};

	/*! An input event the player passes down the display lists (see passEvent). Events are
	 * numbered from 1 in the order they were posted.
	 */
	struct InputEvent
	{
		//! EmMouseMove, EmMouseDown, EmMouseUp, EmKeyDown or EmKeyUp.
		uint32_t type = 0;
		//! The key code of a key event; the x position of a mouse event.
		int32_t keyCode = 0;
		int32_t y = 0;
		int32_t button = 0;
		uint64_t number = 0;
	};

	/*! The class object's prototype becomes the instance's "__proto__"; the parent is null for a
	 * root. A new instance counts the events its parent has taken as taken (see passEvent).
	 */
	FlashCharacterInstance(ActionContext* context, const ActionObject* classObject, FlashCharacterInstance* parent);

	~FlashCharacterInstance() override;

	ActionContext* getContext() const { return m_context; }

	FlashCharacterInstance* getParent() const { return m_parent; }

	/*! The display lists that hold the instance learn of the new name (their lookups by name follow
	 * it). The name is text of the movie that made the instance and counts against its bound
	 * (ActionContext::c_maxText): false, the name unchanged and the running script stopped, beyond it.
	 */
	bool setName(std::wstring name);

	const std::wstring& getName() const { return m_name; }

	void setColorTransform(const SwfCxTransform& cxform) { m_cxform = cxform; }

	const SwfCxTransform& getColorTransform() const { return m_cxform; }

	//! Placement in the parent's space: x' = m0·x + m1·y + m2, y' = m3·x + m4·y + m5, in twips.
	void setTransform(const Matrix33& transform) { m_transform = transform; }

	const Matrix33& getTransform() const { return m_transform; }

	//! The script for exactly this mask, replacing an earlier one.
	void setEvent(uint32_t eventMask, ActionScript* script);

	void setEvents(const EventMap& events) { m_eventScripts = events; }

	const EventMap& getEvents() const { return m_eventScripts; }

	//! Clip event 512.
	virtual void eventInit();

	//! Clip event 1.
	virtual void eventLoad();

	//! Clip event 2, once per movie frame.
	virtual void eventFrame();

	virtual void eventKeyDown(int32_t keyCode);

	virtual void eventKeyUp(int32_t keyCode);

	virtual void eventMouseDown(int32_t x, int32_t y, int32_t button);

	virtual void eventMouseUp(int32_t x, int32_t y, int32_t button);

	virtual void eventMouseMove(int32_t x, int32_t y, int32_t button);

	/*! Offers an input event to this instance (its event operation of that type) and to what it
	 * holds. Each instance takes an event once: one offered again passes over those that took it.
	 * False when the frame's script may run no more (its time is up, or it was stopped) before
	 * every instance had taken it: the player offers it again in the next frame, before any later
	 * event, so that the instances the walk did not reach take it then, in order.
	 */
	virtual bool passEvent(const InputEvent& event);

	//! Rectangle in the parent's space, twips: the character's bounds, corners mapped by the transform.
	virtual SwfRect getBounds() const = 0;

	/*! The display list lets go of this instance for good: it counts as removed from now on, and
	 * what it holds down the tree is let go, so that no parent and child keep each other alive.
	 */
	virtual void detach();

	/*! Teardown of a whole movie: counts as removed, destroys what it holds down the tree, and
	 * drops every member and clip-event script, so that the cycles scripts made through this
	 * instance are broken.
	 */
	virtual void destroy();

	//! The parent; the classes that hold instances of their own add those.
	void visitOtherReferences(const ReferenceVisitor& visitor) const override;

	/*! Found among garbage, the instance is torn down as at the teardown of its movie (destroy): what
	 * it holds down the tree is garbage too, since an instance held from elsewhere keeps its parent.
	 */
	void dropReferences() override;

	//! True once this instance or one of its ancestors has been detached.
	bool isRemoved() const;

	/*! Levels below the root where the instance lives: one more than the instance whose display
	 * list holds it (its parent, but for a clone that CloneSprite placed elsewhere); 0 for a root.
	 */
	int32_t getNestingDepth() const { return m_nestingDepth; }

	//! For the maker of the instance, before the instance makes children of its own.
	void setNestingDepth(int32_t nestingDepth) { m_nestingDepth = nestingDepth; }

protected:
	//! The rectangle's minimum and maximum corners each mapped by the matrix; the result is not re-sorted.
	static SwfRect mapBounds(const Matrix33& transform, const SwfRect& bounds);

	//! Runs the clip-event script of exactly this mask, when there is one.
	void executeEvent(uint32_t eventMask);

	/*! Calls the instance's own member of that name (never an inherited one) when it is a
	 * function, while the frame's script may run.
	 */
	void executeScriptEvent(const wchar_t* name);

	/*! This instance's own part of passEvent: true when it took the event before, or takes it now
	 * (its event operation runs); false, and it stays untaken, when the frame's script may run no more.
	 */
	bool takeEvent(const InputEvent& event);

	//! Runs an action block with this instance as "this", in a frame of 4 registers.
	void executeScript(ActionScript* script);

private:
	friend class FlashDisplayList;

	Ref<ActionContext> m_context;
	Ref<FlashCharacterInstance> m_parent;
	std::wstring m_name;
	SwfCxTransform m_cxform;
	Matrix33 m_transform;
	EventMap m_eventScripts;
	int32_t m_nestingDepth = 0;
	// The number of the last input event taken.
	uint64_t m_eventTaken = 0;
	bool m_detached = false;
	// The lists whose layers hold this instance, each once; a list takes itself out when it lets go.
	std::vector<FlashDisplayList*> m_holders;
};

}
