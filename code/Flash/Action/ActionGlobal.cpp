/*
 * Fills the global object that scripts look names up in, and implements its functions. The
 * constructor stores native functions, class objects and nested packages as members; most classes
 * come from getInstance, while the packages are made anew for each global object. escape works in
 * two passes over the same text: escapedLength measures it, the context admits or refuses that
 * length, and only then is the result written. The two passes must therefore agree on the form
 * each code unit takes.
 */
#include "Flash/Action/ActionGlobal.h"

#include <cmath>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/ValueText.h"
#include "Flash/Action/Classes/AsAccessibility.h"
#include "Flash/Action/Classes/AsArray.h"
#include "Flash/Action/Classes/AsBoolean.h"
#include "Flash/Action/Classes/AsError.h"
#include "Flash/Action/Classes/AsButton.h"
#include "Flash/Action/Classes/AsDate.h"
#include "Flash/Action/Classes/AsFunction.h"
#include "Flash/Action/Classes/AsI18N.h"
#include "Flash/Action/Classes/AsKey.h"
#include "Flash/Action/Classes/AsMath.h"
#include "Flash/Action/Classes/AsLoadVars.h"
#include "Flash/Action/Classes/AsLocalConnection.h"
#include "Flash/Action/Classes/AsMouse.h"
#include "Flash/Action/Classes/AsMovieClip.h"
#include "Flash/Action/Classes/AsMovieClipLoader.h"
#include "Flash/Action/Classes/AsNumber.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/AsSecurity.h"
#include "Flash/Action/Classes/AsStage.h"
#include "Flash/Action/Classes/AsString.h"
#include "Flash/Action/Classes/AsSystem.h"
#include "Flash/Action/Classes/AsTextField.h"
#include "Flash/Action/Classes/As_mx_transitions_Tween.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Back.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Bounce.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Elastic.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_None.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Regular.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Strong.h"
#include "Flash/Action/Classes/AsSound.h"
#include "Flash/Action/Classes/AsXML.h"
#include "Flash/Action/Classes/AsXMLNode.h"
#include "Flash/Action/Classes/As_flash_geom_ColorTransform.h"
#include "Flash/Action/Classes/As_flash_geom_Point.h"
#include "Flash/Action/Classes/As_flash_geom_Rectangle.h"
#include "Flash/Action/Classes/As_flash_geom_Transform.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionGlobal", ActionGlobal, ActionObject)

namespace
{

// Indexed by one hexadecimal digit, 0 to 15; the order gives escape its upper-case output.
const wchar_t c_hexDigits[] = L"0123456789ABCDEF";

// ASCII letters, digits and the five marks listed pass through unchanged; a space or a plus sign
// does not. Measuring and writing both ask this function, so the set can be changed here alone.
bool isUnescaped(wchar_t c)
{
	return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')
		|| c == L',' || c == L'-' || c == L'.' || c == L'_' || c == L'~';
}

// Code units escape writes for the code unit.
uint32_t escapedLength(wchar_t c)
{
	if (isUnescaped(c))
		return 1;
	// The lengths of the forms Global_escape writes: 0x20 becomes %20, 3 units, and 0x20AC becomes
	// %u20AC, 6 units. The mask matches the one used there, as wchar_t may be wider than 16 bits.
	// A change to either form must be made in both places.
	return (uint32_t(c) & 0xffff) <= 0xff ? 3 : 6;
}

// Returns a new object on each call, so a member a script adds to a package of one global object
// does not appear in another's.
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
	setMember(L"Accessibility", ActionValue(AsAccessibility::getInstance()));
	setMember(L"Array", ActionValue(AsArray::getInstance()));
	setMember(L"Boolean", ActionValue(AsBoolean::getInstance()));
	setMember(L"Error", ActionValue(AsError::getInstance()));
	setMember(L"Button", ActionValue(AsButton::getInstance()));
	setMember(L"Date", ActionValue(AsDate::getInstance()));
	setMember(L"Function", ActionValue(AsFunction::getInstance()));
	setMember(L"I18N", ActionValue(AsI18N::getInstance()));
	// Key and Mouse are the global object's own: each movie has its own key table and listeners.
	setMember(L"Key", ActionValue(AsKey::create()));
	setMember(L"Math", ActionValue(AsMath::getInstance()));
	setMember(L"LoadVars", ActionValue(AsLoadVars::getInstance()));
	setMember(L"LocalConnection", ActionValue(AsLocalConnection::getInstance()));
	setMember(L"Mouse", ActionValue(AsMouse::create()));
	setMember(L"MovieClip", ActionValue(AsMovieClip::getInstance()));
	setMember(L"MovieClipLoader", ActionValue(AsMovieClipLoader::getInstance()));
	setMember(L"Number", ActionValue(AsNumber::getInstance()));
	setMember(L"Security", ActionValue(AsSecurity::getInstance()));
	setMember(L"Stage", ActionValue(AsStage::getInstance()));
	setMember(L"String", ActionValue(AsString::getInstance()));
	setMember(L"System", ActionValue(AsSystem::getInstance()));
	setMember(L"TextField", ActionValue(AsTextField::getInstance()));
	setMember(L"Sound", ActionValue(AsSound::getInstance()));
	setMember(L"XML", ActionValue(AsXML::getInstance()));
	setMember(L"XMLNode", ActionValue(AsXMLNode::getInstance()));

	// Packages are filled before they are stored, inner ones first, "flash" before "mx".
	Ref<ActionObject> geom = makePackage();
	geom->setMember(L"ColorTransform", ActionValue(As_flash_geom_ColorTransform::getInstance()));
	geom->setMember(L"Point", ActionValue(As_flash_geom_Point::getInstance()));
	geom->setMember(L"Rectangle", ActionValue(As_flash_geom_Rectangle::getInstance()));
	geom->setMember(L"Transform", ActionValue(As_flash_geom_Transform::getInstance()));
	// Scripts reach these classes member by member: flash, then geom, then for instance Point.
	Ref<ActionObject> flash = makePackage();
	flash->setMember(L"geom", ActionValue(geom));
	setMember(L"flash", ActionValue(flash));

	// Tween sits directly in mx.transitions, the easing classes one level deeper in
	// mx.transitions.easing.
	Ref<ActionObject> transitions = makePackage();
	transitions->setMember(L"Tween", ActionValue(As_mx_transitions_Tween::getInstance()));
	Ref<ActionObject> easing = makePackage();
	easing->setMember(L"Back", ActionValue(As_mx_transitions_easing_Back::getInstance()));
	easing->setMember(L"Bounce", ActionValue(As_mx_transitions_easing_Bounce::getInstance()));
	easing->setMember(L"Elastic", ActionValue(As_mx_transitions_easing_Elastic::getInstance()));
	easing->setMember(L"None", ActionValue(As_mx_transitions_easing_None::getInstance()));
	easing->setMember(L"Regular", ActionValue(As_mx_transitions_easing_Regular::getInstance()));
	easing->setMember(L"Strong", ActionValue(As_mx_transitions_easing_Strong::getInstance()));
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
	const ValueText text(ca.args[0]);
	// Only a view of the characters, so text has to stay alive through both passes.
	const std::wstring_view from = text.view();
	// Measured before it is built, a scan as quick as a copy: a text too long for a script is
	// refused without being made.
	uint64_t length = 0;
	// For "a b" followed by code unit 0x20AC the sum is 1 + 3 + 1 + 6 = 11, the length of
	// a%20b%u20AC. The sum is kept in 64 bits because the result can be six times as long as the
	// input.
	for (const wchar_t c : from)
		length += escapedLength(c);
	// Without a context no limit is asked for. A refusal leaves ca.ret unassigned.
	if (ca.context && !ca.context->admitText(length))
		return;
	std::wstring escaped;
	// The measured length is exact, so the appends below need no further allocation.
	escaped.reserve(size_t(length));
	NativeLoopSteps steps;
	for (size_t i = 0; i < from.size(); ++i)
	{
		const wchar_t c = from[i];
		const uint32_t code = uint32_t(c) & 0xffff;
		if (isUnescaped(c))
			escaped += c;
		else if (code <= 0xff)
		{
			escaped += L'%';
			// High digit first: 0x2B gives 2, then B. The code is at most 0xff here, so the shift
			// leaves an index below 16.
			escaped += c_hexDigits[code >> 4];
			escaped += c_hexDigits[code & 15];
		}
		else
		{
			// Two digits hold one byte only; wider code units take the four-digit form.
			escaped += L"%u";
			// Shifts of 12, 8, 4 and 0 take the digits from the highest down and keep leading
			// zeros: 0x0100 gives %u0100. A character stored as two code units becomes two such
			// groups.
			for (int32_t shift = 12; shift >= 0; shift -= 4)
				escaped += c_hexDigits[(code >> shift) & 15];
		}
		// Asked once for each input code unit. When the answer is no, the partly built text is
		// dropped and ca.ret stays unassigned, so a script does not receive a truncated result.
		if (!steps.step())
			return;
	}
	ca.ret = ActionValue(escaped);
}

void ActionGlobal::Global_isNaN(CallArgs& ca)
{
	const ActionValue& value = ca.args[0];
	// Tests the type first and converts nothing: a value that is not held as a number gives true,
	// even a string of digits. getNumber is reached only for a number, where NaN gives true and 5
	// gives false.
	ca.ret = ActionValue(!value.isNumber() || std::isnan(value.getNumber()));
}

}
