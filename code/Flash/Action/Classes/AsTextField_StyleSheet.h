#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "TextField.StyleSheet": sheets can be made and given styles, and none of it
 * has any effect. Every method accepts anything, stores nothing and returns undefined.
 */
class AsTextField_StyleSheet : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsTextField_StyleSheet> getInstance();

	//! A new plain object of the class.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsTextField_StyleSheet();

	void StyleSheet_empty(CallArgs& ca);
};

}
