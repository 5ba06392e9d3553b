#include "Flash/Action/ActionGlobal.h"

#include <cmath>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsArray.h"
#include "Flash/Action/Classes/AsBoolean.h"
#include "Flash/Action/Classes/AsFunction.h"
#include "Flash/Action/Classes/AsKey.h"
#include "Flash/Action/Classes/AsMouse.h"
#include "Flash/Action/Classes/AsMovieClip.h"
#include "Flash/Action/Classes/AsNumber.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/AsStage.h"
#include "Flash/Action/Classes/AsString.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionGlobal", ActionGlobal, ActionObject)

namespace
{

const wchar_t c_hexDigits[] = L"0123456789ABCDEF";

bool isUnescaped(wchar_t c)
{
	return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')
		|| c == L',' || c == L'-' || c == L'.' || c == L'_' || c == L'~';
}

Ref<ActionObject> makePackage()
{
	return Ref<ActionObject>(new ActionObject(AsObject::getInstance()));
}

}

ActionGlobal::ActionGlobal() : ActionObject(AsObject::getInstance())
{
	// The global functions need no target: a script may keep one after its movie is gone.
	setMember(L"ASSetPropFlags", ActionValue(createNativeMethod(&ActionGlobal::Global_ASSetPropFlags)));
	setMember(L"escape", ActionValue(createNativeMethod(&ActionGlobal::Global_escape)));
	setMember(L"isNaN", ActionValue(createNativeMethod(&ActionGlobal::Global_isNaN)));
	setMember(L"Object", ActionValue(AsObject::getInstance()));
	setMember(L"Array", ActionValue(AsArray::getInstance()));
	setMember(L"Boolean", ActionValue(AsBoolean::getInstance()));
	setMember(L"Function", ActionValue(AsFunction::getInstance()));
	// Key and Mouse are the global object's own: each movie has its own key table and listeners.
	setMember(L"Key", ActionValue(AsKey::create()));
	setMember(L"Mouse", ActionValue(AsMouse::create()));
	setMember(L"MovieClip", ActionValue(AsMovieClip::getInstance()));
	setMember(L"Number", ActionValue(AsNumber::getInstance()));
	setMember(L"Stage", ActionValue(AsStage::getInstance()));
	setMember(L"String", ActionValue(AsString::getInstance()));

	// Packages are filled before they are stored, inner ones first, "flash" before "mx".
	Ref<ActionObject> geom = makePackage();
	Ref<ActionObject> flash = makePackage();
	flash->setMember(L"geom", ActionValue(geom));
	setMember(L"flash", ActionValue(flash));

	Ref<ActionObject> transitions = makePackage();
	Ref<ActionObject> easing = makePackage();
	transitions->setMember(L"easing", ActionValue(easing));
	Ref<ActionObject> mx = makePackage();
	mx->setMember(L"transitions", ActionValue(transitions));
	setMember(L"mx", ActionValue(mx));
}

void ActionGlobal::Global_ASSetPropFlags(CallArgs& /*ca*/)
{
}

void ActionGlobal::Global_escape(CallArgs& ca)
{
	const std::wstring text = ca.args[0].asString();
	std::wstring escaped;
	escaped.reserve(text.size());
	for (const wchar_t c : text)
	{
		const uint32_t code = uint32_t(c) & 0xffff;
		if (isUnescaped(c))
			escaped += c;
		else if (code <= 0xff)
		{
			escaped += L'%';
			escaped += c_hexDigits[code >> 4];
			escaped += c_hexDigits[code & 15];
		}
		else
		{
			// Two digits hold one byte only; wider code units take the four-digit form.
			escaped += L"%u";
			for (int32_t shift = 12; shift >= 0; shift -= 4)
				escaped += c_hexDigits[(code >> shift) & 15];
		}
	}
	if (ca.context && !ca.context->admitText(escaped.size()))
		return;
	ca.ret = ActionValue(escaped);
}

void ActionGlobal::Global_isNaN(CallArgs& ca)
{
	const ActionValue& value = ca.args[0];
	ca.ret = ActionValue(!value.isNumber() || std::isnan(value.getNumber()));
}

}
