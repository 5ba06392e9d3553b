#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

/*! The script class "Sound": nothing plays. Every method writes a warning line that names it and
 * answers a fixed value (getVolume 100; getPan and the byte counts 0; the others undefined); the
 * properties answer without a warning (id3 true, checkPolicyFile false, the others 0) and ignore writes.
 */
class AsSound : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsSound> getInstance();

	//! Undefined, making nothing: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsSound();
};

}
