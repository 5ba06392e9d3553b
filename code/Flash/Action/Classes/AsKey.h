#pragma once

#include <cstdint>
#include <vector>
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"
#include "Flash/Action/Classes/ListenerList.h"

namespace korvane::flash
{

/*! The script class "Key": which keys are down, the last key pressed, and the listener objects
 * whose onKeyDown and onKeyUp the player calls. Not shared: every global object makes its own, so
 * each movie player has its own key table and listeners. Key codes are the platform's virtual-key
 * codes as the game posts them; codes outside 0 to 255 are not kept in the table.
 */
class AsKey : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	//! A new Key class object with its prototype.
	static Ref<AsKey> create();

	//! Undefined: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

	//! Marks the key down, records it as the last code, then calls every listener's onKeyDown (those `take` lets through).
	void keyDown(ActionContext* context, int32_t keyCode, const ListenerList::Take& take = {});

	//! Marks the key up (the last code stays), then calls every listener's onKeyUp (those `take` lets through).
	void keyUp(ActionContext* context, int32_t keyCode, const ListenerList::Take& take = {});

	bool isDown(int32_t keyCode) const;

	int32_t getLastKeyCode() const { return m_lastKeyCode; }

	//! The teardown of its movie: the listeners go, and addListener adds none from now on.
	std::vector<ListenerList::Entry> close() { return m_listeners.closeTaking(); }

	//! The listeners.
	void visitOtherReferences(const ReferenceVisitor& visitor) const override;

	void dropReferences() override;

protected:
	void createPrototype() override;

private:
	AsKey();

	static void Key_isDown(CallArgs& ca);
	static void Key_getCode(CallArgs& ca);
	static void Key_isToggled(CallArgs& ca);
	static void Key_addListener(CallArgs& ca);
	static void Key_removeListener(CallArgs& ca);

	ListenerList m_listeners;
	uint8_t m_keys[256] = {};
	int32_t m_lastKeyCode = 0;
};

}
