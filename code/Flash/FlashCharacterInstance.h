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

	//! The class object's prototype becomes the instance's "__proto__"; the parent is null for a root.
	FlashCharacterInstance(ActionContext* context, const ActionObject* classObject, FlashCharacterInstance* parent);

	~FlashCharacterInstance() override;

	ActionContext* getContext() const { return m_context; }

	FlashCharacterInstance* getParent() const { return m_parent; }

	//! The display lists that hold the instance learn of the new name (their lookups by name follow it).
	void setName(const std::wstring& name);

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

	//! Calls the instance's own member of that name (never an inherited one) when it is a function.
	void executeScriptEvent(const wchar_t* name);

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
	bool m_detached = false;
	// The lists whose layers hold this instance, each once; a list takes itself out when it lets go.
	std::vector<FlashDisplayList*> m_holders;
};

}
