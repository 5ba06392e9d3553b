#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

/*! The script class "LoadVars": nothing is loaded or sent. Every member writes a warning line
 * that names it and answers undefined; the two properties warn on reading and on writing.
 */
class AsLoadVars : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsLoadVars> getInstance();

	//! A new plain object of the class; the arguments are ignored.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsLoadVars();
};

}
