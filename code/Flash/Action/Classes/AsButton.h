#pragma once

#include <string>
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

class FlashCharacterInstance;

/*! The script class "Button", whose prototype every button instance inherits. Only "_name"
 * works; every other member is a property that reads undefined and ignores writes. Buttons react
 * to the mouse through their condition actions and the handlers set on each instance, not here.
 */
class AsButton : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsButton> getInstance();

	//! Undefined: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsButton();

	std::wstring Button_get_name(FlashCharacterInstance* self);
	void Button_set_name(FlashCharacterInstance* self, const std::wstring& name);
	void Button_empty(CallArgs& ca);
};

}
