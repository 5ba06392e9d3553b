#pragma once

#include "Core/Ref.h"
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace game
{

/*! The movie class "qel.palisar.DisplayMode": one class object for the whole program, shared by
 * every movie. Its prototype offers the read-only properties "width", "height", "refreshRate" and
 * "colorBits"; new DisplayMode(w, h, r, c) makes a mode, and with fewer than four arguments a
 * mode of all zeros.
 */
class As_qel_palisar_DisplayMode : public korvane::flash::ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	korvane::flash::ActionValue construct(korvane::flash::ActionContext* context, const korvane::flash::ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class korvane::flash::ActionClass;
	friend korvane::Ref<As_qel_palisar_DisplayMode> getDisplayModeClass();

	As_qel_palisar_DisplayMode();

	static void DisplayMode_width(korvane::flash::CallArgs& ca);
	static void DisplayMode_height(korvane::flash::CallArgs& ca);
	static void DisplayMode_refreshRate(korvane::flash::CallArgs& ca);
	static void DisplayMode_colorBits(korvane::flash::CallArgs& ca);
};

//! The one DisplayMode class, made on first use.
korvane::Ref<As_qel_palisar_DisplayMode> getDisplayModeClass();

}
