#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Flash/FlashCharacterInstance.h"
#include "Flash/FlashDisplayList.h"

namespace korvane::flash
{

class FlashSprite;

/*! A movie clip on the stage: it walks its sprite's timeline frame by frame, owns the display
 * list its frames build, runs frame actions, init actions and clip events, passes key and mouse
 * events to its own handler members and to its children, and answers its children by instance
 * name when a script reads a member.
 *
 * Once per movie frame the player drives the root, and each clip its children:
 * updateDisplayList (show the current frame), preDispatchEvents (first time: init and load;
 * choose the next frame), the input events (passEvent), eventFrame (onEnterFrame, the frame's
 * actions once per frame change, the children, clip event 2), postDispatchEvents (the next frame
 * becomes current). A goto made between pre- and post-dispatch takes effect at postDispatchEvents.
 *
 * These walks end where the frame's script may run no more (its time is up, or it was stopped),
 * and a frame so cut short is as if it had ended there for the clips it did not reach: a clip
 * whose update was not reached keeps the layers it showed and catches up with its frame at a later
 * update; one that pre-dispatch did not reach is not in this frame's dispatch (its init and load
 * wait, and post-dispatch leaves it alone); a playing clip leaves a frame only once that frame's
 * actions had their turn, so none of its frames is passed over unrun; an input event goes on in
 * the next frame with the instances that had not taken it (see passEvent). Post-dispatch runs no
 * script and ends what pre-dispatch began, so it always walks the whole tree.
 *
 * A sprite without frames plays as one empty frame. Instances are made through
 * FlashSprite::createInstance, which also shows frame 0 before handing the instance out.
 */
class FlashSpriteInstance : public FlashCharacterInstance
{
	KORVANE_RTTI_CLASS;

public:
	FlashSpriteInstance(ActionContext* context, FlashCharacterInstance* parent, FlashSprite* sprite);

	~FlashSpriteInstance() override;

	FlashSprite* getSprite() const { return m_sprite; }

	FlashDisplayList& getDisplayList() { return m_displayList; }

	const FlashDisplayList& getDisplayList() const { return m_displayList; }

	//! Frames of the sprite, at least 1 (a frameless sprite plays as one empty frame).
	uint32_t getFrameCount() const;

	void setPlaying(bool playing) { m_playing = playing; }

	bool getPlaying() const { return m_playing; }

	uint32_t getCurrentFrame() const { return m_currentFrame; }

	uint32_t getNextFrame() const { return m_nextFrame; }

	//! To the index, limited to the last frame: during the dispatch at its end (and onEnterFrame is skipped once), otherwise at once.
	void gotoFrame(uint32_t index);

	//! One frame on, none past the last.
	void gotoNext();

	//! One frame back, none before the first.
	void gotoPrevious();

	bool isInDispatch() const { return m_inDispatch; }

	void setVisible(bool visible) { m_visible = visible; }

	bool getVisible() const { return m_visible; }

	//! Visible and masking no other clip: a clip that masks another is never drawn as itself.
	bool isVisible() const { return m_visible && m_maskCount == 0; }

	/*! The clip that masks this one, or null; the masks' use counts follow. A mask that would
	 * make a cycle (this clip itself, one of its ancestors, or a clip that this one masks,
	 * directly or through other masks) is refused with a warning and the mask stays as it was.
	 */
	bool setMask(FlashSpriteInstance* mask);

	FlashSpriteInstance* getMask() const { return m_mask; }

	int32_t getMaskCount() const { return m_maskCount; }

	int32_t getMouseX() const { return m_mouseX; }

	int32_t getMouseY() const { return m_mouseY; }

	//! Union of the children's bounds in this clip's space; an empty clip gives the start values (min +3.4e38, max -3.4e38).
	SwfRect getLocalBounds() const;

	/*! A new instance of the same sprite, context and parent with a copy of the clip-event scripts
	 * (nothing else), for the display list of the holder (the parent's when null); null beyond the
	 * instance limits, nesting counted from the holder.
	 */
	Ref<FlashSpriteInstance> clone(const FlashCharacterInstance* holder = nullptr);

	//! False when the frame's script may run no more before every clip was updated (see the class comment).
	bool updateDisplayList();

	//! False when the frame's script may run no more before every clip was reached (see the class comment).
	bool preDispatchEvents();

	void postDispatchEvents();

	//! Children by instance name first (the lowest depth wins), then the object's own lookup.
	bool getMember(const std::wstring& name, ActionValue& outValue) const override;

	void eventInit() override;
	void eventLoad() override;
	void eventFrame() override;
	void eventKeyDown(int32_t keyCode) override;
	void eventKeyUp(int32_t keyCode) override;
	void eventMouseDown(int32_t x, int32_t y, int32_t button) override;
	void eventMouseUp(int32_t x, int32_t y, int32_t button) override;
	void eventMouseMove(int32_t x, int32_t y, int32_t button) override;

	//! Its own event operation, then each child's passEvent in ascending depth.
	bool passEvent(const InputEvent& event) override;

	SwfRect getBounds() const override;

	void detach() override;

	void destroy() override;

	//! The parent, the instances on its layers (once for each layer) and its mask.
	void visitOtherReferences(const ReferenceVisitor& visitor) const override;

private:
	/*! Visits every child instance as the layers were when the walk began, in ascending depth,
	 * skipping those removed meanwhile; ends when this clip is removed. False, and the walk ends,
	 * when a visit returns false.
	 */
	template <typename Visit>
	bool walkChildren(Visit visit);

	Ref<FlashSprite> m_sprite;
	FlashDisplayList m_displayList;
	Ref<FlashSpriteInstance> m_mask;
	uint32_t m_currentFrame = 0;
	uint32_t m_nextFrame = 0;
	uint32_t m_lastUpdateFrame = ~0u;
	uint32_t m_lastExecutedFrame = ~0u;
	int32_t m_skipEnterFrame = 0;
	bool m_initialized = false;
	bool m_playing = true;
	bool m_visible = true;
	bool m_inDispatch = false;
	bool m_gotoIssued = false;
	int32_t m_mouseX = 0;
	int32_t m_mouseY = 0;
	int32_t m_maskCount = 0;
};

}
