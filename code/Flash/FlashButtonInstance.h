#pragma once

#include <cstdint>
#include <map>
#include "Flash/FlashButton.h"
#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

/*! A placed button. It keeps one instance per distinct character of its layers and tracks the
 * mouse through the events its clip passes down: a move decides whether the pointer is inside the
 * bounds (edges included, positions compared as given), a press and a release use that decision.
 * Each transition runs the condition actions whose mask has its bit, then the handler member the
 * instance itself holds (onRollOver, onRollOut, onPress, onRelease, onReleaseOutside), then takes
 * the new state; the renderer draws the layers of the current state.
 *
 * A key press runs the condition actions whose key code is that key's; the key codes are those
 * the Key class names, taken to the button record's codes.
 *
 * Actions and handlers may remove the button, its clip or the whole movie: from then on the
 * transition stops and nothing more of the button is touched.
 */
class FlashButtonInstance : public FlashCharacterInstance
{
	KORVANE_RTTI_CLASS;

public:
	using CharacterInstanceMap = std::map<uint16_t, Ref<FlashCharacterInstance>>;

	//! Transition bits of the condition records, the SWF BUTTONCONDACTION flags.
	enum Condition : uint16_t
	{
		CdIdleToOverDown = 1,
		CdOutDownToIdle = 2,
		CdOutDownToOverDown = 4,
		CdOverDownToOutDown = 8,
		CdOverDownToOverUp = 16,
		CdOverUpToOverDown = 32,
		CdOverUpToIdle = 64,
		CdIdleToOverUp = 128,
		CdOverDownToIdle = 256
	};

	//! Starts up, outside and not pressed, without character instances (see createCharacterInstances).
	FlashButtonInstance(ActionContext* context, FlashCharacterInstance* parent, FlashButton* button);

	~FlashButtonInstance() override;

	/*! One instance per distinct character id of the layers, made in the context's movie with this
	 * button as their parent; a layer whose character the movie lacks gets none. Called once, by
	 * FlashButton::createInstance, when the button is held.
	 */
	void createCharacterInstances();

	FlashButton* getButton() const { return m_button; }

	//! One of FlashButton's state bits: up, over or down.
	uint8_t getState() const { return m_state; }

	bool isInside() const { return m_inside; }

	bool isPressed() const { return m_pressed; }

	//! The instance of a layer's character; null when the movie lacks it.
	FlashCharacterInstance* getCharacterInstance(uint16_t characterId) const;

	const CharacterInstanceMap& getCharacterInstances() const { return m_characterInstances; }

	//! SWF CondKeyPress code of a key code as the Key class gives it; 0 for keys a condition cannot name.
	static uint16_t conditionKeyOf(int32_t keyCode);

	void eventKeyDown(int32_t keyCode) override;
	void eventMouseDown(int32_t x, int32_t y, int32_t button) override;
	void eventMouseUp(int32_t x, int32_t y, int32_t button) override;
	void eventMouseMove(int32_t x, int32_t y, int32_t button) override;

	//! The union of the layer characters' bounds, every state's, mapped by this button's transform.
	SwfRect getBounds() const override;

	void detach() override;

	void destroy() override;

	//! The parent and the character instances of its states.
	void visitOtherReferences(const ReferenceVisitor& visitor) const override;

private:
	// The union of the character instances' bounds before this button's transform.
	SwfRect getLocalBounds() const;

	// Runs the condition actions of every record whose mask shares a bit with the condition; false once the button is removed.
	bool executeConditions(uint32_t condition);

	// Conditions, then the handler (when named), then the new state; each step only while the button is on the stage.
	void transition(uint32_t condition, const wchar_t* handler, uint8_t state);

	Ref<FlashButton> m_button;
	CharacterInstanceMap m_characterInstances;
	uint8_t m_state = FlashButton::SmUp;
	bool m_inside = false;
	bool m_pressed = false;
};

}
