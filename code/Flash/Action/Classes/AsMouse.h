#pragma once

#include <vector>
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"
#include "Flash/Action/Classes/ListenerList.h"

namespace korvane::flash
{

/*! The script class "Mouse": the listener objects whose onMove, onButtonDown and onButtonUp the
 * player calls for the mouse events the game posts. Not shared: every global object makes its own.
 * The position is not passed to listeners; clips keep the last one they were given (_xmouse).
 */
class AsMouse : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	//! A new Mouse class object with its prototype.
	static Ref<AsMouse> create();

	//! Undefined: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

	//! Each calls the listeners' handler, of those `take` lets through.
	void mouseMove(ActionContext* context, const ListenerList::Take& take = {}) { m_listeners.dispatch(context, L"onMove", take); }

	void buttonDown(ActionContext* context, const ListenerList::Take& take = {}) { m_listeners.dispatch(context, L"onButtonDown", take); }

	void buttonUp(ActionContext* context, const ListenerList::Take& take = {}) { m_listeners.dispatch(context, L"onButtonUp", take); }

	//! The teardown of its movie: the listeners go, and addListener adds none from now on.
	std::vector<ListenerList::Entry> close() { return m_listeners.closeTaking(); }

	//! The listeners.
	void visitOtherReferences(const ReferenceVisitor& visitor) const override;

	void dropReferences() override;

protected:
	void createPrototype() override;

private:
	AsMouse();

	static void Mouse_addListener(CallArgs& ca);
	static void Mouse_removeListener(CallArgs& ca);
	static void Mouse_empty(CallArgs& ca);

	ListenerList m_listeners;
};

}
