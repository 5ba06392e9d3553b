#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

/*! The script class "LocalConnection": no connection is ever made. Every method writes a warning
 * line that names it; connect and send answer false, the others undefined.
 */
class AsLocalConnection : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsLocalConnection> getInstance();

	//! A new plain object of the class; the arguments are ignored.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsLocalConnection();
};

}
