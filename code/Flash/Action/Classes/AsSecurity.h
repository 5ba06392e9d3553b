#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "Security": movies are never given a domain to trust, so each of its three
 * methods only writes the warning line "Security.allowDomain not implemented", once per call,
 * whatever its arguments.
 */
class AsSecurity : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsSecurity> getInstance();

	//! Undefined: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsSecurity();

};

}
