#pragma once

#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

//! A second interpreter type that nothing creates; it runs nothing.
class ActionVM2 : public IActionVM
{
	KORVANE_RTTI_CLASS;

public:
	void execute(ActionFrame* frame) override;
};

}
