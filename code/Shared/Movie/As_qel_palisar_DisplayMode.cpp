/*
 * Lets scripts create display modes and read their four numbers. construct converts the script's
 * arguments into the fields of a new AsDisplayMode, and each property getter finds the mode
 * through "this" and returns one field as a float. The class object is a single shared instance,
 * which AsDisplayMode's constructors also fetch through getDisplayModeClass.
 */
#include "Shared/Movie/As_qel_palisar_DisplayMode.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Shared/Movie/AsDisplayMode.h"
#include "Shared/Movie/MovieArguments.h"

using namespace korvane;
using namespace korvane::flash;

namespace game
{
namespace
{

// Null when "this" is not a display mode, as when "width" is read on the prototype itself, a plain
// ActionObject; the getters then leave the result unset.
const AsDisplayMode* modeOf(const CallArgs& ca)
{
	return checkedCast<AsDisplayMode>(static_cast<Object*>(ca.self));
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.As_qel_palisar_DisplayMode", As_qel_palisar_DisplayMode, korvane::flash::ActionClass)

As_qel_palisar_DisplayMode::As_qel_palisar_DisplayMode()
	: ActionClass(L"qel.palisar.DisplayMode")
{
}

ActionValue As_qel_palisar_DisplayMode::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	Ref<AsDisplayMode> mode = new AsDisplayMode();
	// Arguments past the fourth are ignored.
	if (args.size() >= 4)
	{
		// Negative numbers wrap as the fields' unsigned types do; the two small fields keep their low 16 bits.
		mode->width = uint32_t(movieInteger(args[0]));
		mode->height = uint32_t(movieInteger(args[1]));
		// For example 65596 is stored as 60, and -1 as 65535.
		mode->refreshRate = uint16_t(uint32_t(movieInteger(args[2])));
		mode->colorBits = uint16_t(uint32_t(movieInteger(args[3])));
	}
	return ActionValue(mode);
}

void As_qel_palisar_DisplayMode::createPrototype()
{
	Ref<ActionObject> prototype = new ActionObject();
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// The null in place of a setter is what makes each property read-only.
	prototype->addProperty(L"width", createNativeMethod(&DisplayMode_width), nullptr);
	prototype->addProperty(L"height", createNativeMethod(&DisplayMode_height), nullptr);
	prototype->addProperty(L"refreshRate", createNativeMethod(&DisplayMode_refreshRate), nullptr);
	prototype->addProperty(L"colorBits", createNativeMethod(&DisplayMode_colorBits), nullptr);
	setMember(L"prototype", ActionValue(prototype));
}

// A float is exact for whole numbers up to 16777216; the two 16-bit fields always fit.
void As_qel_palisar_DisplayMode::DisplayMode_width(CallArgs& ca)
{
	if (const AsDisplayMode* mode = modeOf(ca))
		ca.ret = ActionValue(float(mode->width));
}

void As_qel_palisar_DisplayMode::DisplayMode_height(CallArgs& ca)
{
	if (const AsDisplayMode* mode = modeOf(ca))
		ca.ret = ActionValue(float(mode->height));
}

void As_qel_palisar_DisplayMode::DisplayMode_refreshRate(CallArgs& ca)
{
	if (const AsDisplayMode* mode = modeOf(ca))
		ca.ret = ActionValue(float(mode->refreshRate));
}

void As_qel_palisar_DisplayMode::DisplayMode_colorBits(CallArgs& ca)
{
	if (const AsDisplayMode* mode = modeOf(ca))
		ca.ret = ActionValue(float(mode->colorBits));
}

Ref<As_qel_palisar_DisplayMode> getDisplayModeClass()
{
	return As_qel_palisar_DisplayMode::getSingleInstance<As_qel_palisar_DisplayMode>();
}

}
