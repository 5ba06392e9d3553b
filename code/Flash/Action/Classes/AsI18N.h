#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "I18N", through which movies reach the game's localised texts: "format"
 * (id, up to four values) gives the text of the current dictionary for the id (the id itself when
 * it has none) with "{0}" to "{3}" replaced by the values' texts.
 */
class AsI18N : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsI18N> getInstance();

	//! Undefined: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsI18N();

	//! The empty string without arguments or with more than five.
	void I18N_format(CallArgs& ca);
};

}
