#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

/*! The script class "MovieClipLoader": nothing is loaded. Every method writes a warning line that
 * names it; getProgress answers 0 and the others false.
 */
class AsMovieClipLoader : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsMovieClipLoader> getInstance();

	//! A new plain object of the class; the arguments are ignored.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsMovieClipLoader();
};

}
