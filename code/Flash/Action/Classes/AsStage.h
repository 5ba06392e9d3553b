#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

//! The script class "Stage": the width and height in pixels of the calling movie's frame, read-only.
class AsStage : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsStage> getInstance();

	//! Undefined: the new operator keeps the plain object it made.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsStage();

	void Stage_get_width(CallArgs& ca);
	void Stage_set_width(CallArgs& ca);
	void Stage_get_height(CallArgs& ca);
	void Stage_set_height(CallArgs& ca);
};

}
