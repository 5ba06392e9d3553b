/*
 * Implements the script string methods on a boxed String, which the natives fetch from "this"
 * through boxed and do not modify. Positions go through toIndex and the substring helper, which
 * together make any number a usable index. Results come in two kinds: charAt, fromCharCode and the
 * case conversions make a new String object, while concat, slice, substr, substring and valueOf
 * answer plain text. Calls whose cost grows with script data, concat and split, ask the context
 * first and leave the result unset when it refuses.
 */
#include "Flash/Action/Classes/AsString.h"

#include <cmath>
#include <limits>
#include <string_view>
#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/ValueText.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/String.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsString", AsString, ActionClass)

namespace
{

// Truncated toward zero, modulo 2^32.
uint32_t toIndex(const ActionValue& value)
{
	// A negative number becomes a huge index: -1 turns into 4294967295, which lies beyond the
	// text, so charAt(-1) gives the empty text.
	return uint32_t(uint64_t(truncateToInt64(value.asNumber())));
}

/* The substring rule with unsigned start and count. A start beyond the text gives the empty
 * text, the same as a start at its end.
 */
std::wstring substring(const std::wstring& text, uint32_t start, uint32_t count)
{
	// std::wstring::substr throws for a start beyond the end, so this test must come before it.
	if (start >= text.size())
		return std::wstring();
	// The count may exceed what is left, as substr stops at the end of the text; slice relies on
	// this when it passes the largest count.
	return text.substr(start, count);
}

// Null when "this" is not a String object; callers must test it before they use the text.
const String* boxed(const CallArgs& ca)
{
	return checkedCast<String>(static_cast<Object*>(ca.self));
}

ActionValue newString(const std::wstring& text)
{
	// Makes an object, not plain text; use ActionValue(text) where a method should answer the
	// plain value.
	return ActionValue(Ref<String>(new String(text)));
}

}

Ref<AsString> AsString::getInstance()
{
	return getSingleInstance<AsString>();
}

AsString::AsString() : ActionClass(L"String")
{
}

void AsString::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"charAt", ActionValue(createNativeMethod(this, &AsString::String_charAt)));
	prototype->setMember(L"charCodeAt", ActionValue(createNativeMethod(this, &AsString::String_charCodeAt)));
	prototype->setMember(L"concat", ActionValue(createNativeMethod(this, &AsString::String_concat)));
	prototype->setMember(L"fromCharCode", ActionValue(createNativeMethod(this, &AsString::String_fromCharCode)));
	prototype->setMember(L"indexOf", ActionValue(createNativeMethod(this, &AsString::String_indexOf)));
	prototype->setMember(L"lastIndexOf", ActionValue(createNativeMethod(this, &AsString::String_lastIndexOf)));
	prototype->setMember(L"slice", ActionValue(createNativeMethod(this, &AsString::String_slice)));
	prototype->setMember(L"split", ActionValue(createNativeMethod(this, &AsString::String_split)));
	prototype->setMember(L"substr", ActionValue(createNativeMethod(this, &AsString::String_substr)));
	prototype->setMember(L"substring", ActionValue(createNativeMethod(this, &AsString::String_substring)));
	prototype->setMember(L"toLowerCase", ActionValue(createNativeMethod(this, &AsString::String_toLowerCase)));
	prototype->setMember(L"toString", ActionValue(createNativeMethod(this, &AsString::String_toString)));
	prototype->setMember(L"toUpperCase", ActionValue(createNativeMethod(this, &AsString::String_toUpperCase)));
	prototype->setMember(L"valueOf", ActionValue(createNativeMethod(this, &AsString::String_valueOf)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsString::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	// Without arguments the String is made empty, and args[0] is not touched.
	if (args.size() == 0)
		return ActionValue(Ref<String>(new String()));
	return newString(args[0].asString());
}

void AsString::String_charAt(CallArgs& ca)
{
	if (const String* self = boxed(ca))
		ca.ret = newString(substring(self->get(), toIndex(ca.args[0]), 1));
}

void AsString::String_charCodeAt(CallArgs& ca)
{
	if (const String* self = boxed(ca))
	{
		const uint32_t index = toIndex(ca.args[0]);
		const std::wstring& text = self->get();
		// Only the low 16 bits are given, as wchar_t is wider on some platforms, and a float holds
		// these exactly. An index at or past the end gives NaN: for "abc", 2 gives 99 and 3 gives
		// NaN.
		ca.ret = ActionValue(index < text.size() ? float(uint32_t(text[index]) & 0xffff) : std::numeric_limits<float>::quiet_NaN());
	}
}

void AsString::String_concat(CallArgs& ca)
{
	if (const String* self = boxed(ca))
	{
		std::wstring text = self->get();
		for (uint32_t i = 0; i < ca.args.size(); ++i)
		{
			const std::wstring piece = ca.args[i].asString();
			// Asked before the piece is appended, with the length the text would then have, so a
			// script cannot grow it past the bound first. On refusal the pieces joined so far are
			// dropped.
			if (ca.context && !ca.context->admitText(uint64_t(text.size()) + piece.size()))
				return;
			text += piece;
		}
		ca.ret = ActionValue(text);
	}
}

void AsString::String_fromCharCode(CallArgs& ca)
{
	// Signed 32-bit truncation, where anything out of that range counts as 0, then modulo 65536.
	const float code = ca.args[0].asNumber();
	// The range test must come first, since converting a float that does not fit is undefined in
	// C++; NaN fails the comparison too and becomes 0. For example 65601 is masked to 65, the
	// letter A.
	const int32_t integer = std::fabs(code) < 2147483648.0f ? int32_t(code) : 0;
	ca.ret = ActionValue(Ref<String>(new String(wchar_t(uint32_t(integer) & 0xffff))));
}

void AsString::String_indexOf(CallArgs& /*ca*/)
{
}

void AsString::String_lastIndexOf(CallArgs& /*ca*/)
{
}

void AsString::String_slice(CallArgs& ca)
{
	// With two arguments this is the same as substring, which reads them again from the same ca.
	// Without arguments neither branch runs and the result stays unset.
	if (ca.args.size() >= 2)
		String_substring(ca);
	else if (ca.args.size() == 1)
	{
		// One argument means from there to the end, so slice(2) of "abcde" gives "cde".
		if (const String* self = boxed(ca))
			ca.ret = ActionValue(substring(self->get(), toIndex(ca.args[0]), std::numeric_limits<uint32_t>::max()));
	}
}

void AsString::String_split(CallArgs& ca)
{
	const String* self = boxed(ca);
	if (!self)
		return;
	// Without a separator argument the script gets this array back empty.
	Ref<Array> array(new Array());
	if (ca.args.size() > 0)
	{
		const uint32_t limit = ca.args.size() >= 2 ? toIndex(ca.args[1]) : std::numeric_limits<uint32_t>::max();
		// The text is copied into the pieces, and each piece is an element: work of the script.
		const std::wstring& text = self->get();
		// Charged by the length of the text before any piece is made, so a refusal costs no
		// copying.
		if (ca.context && !ca.context->chargeWork(text.size()))
			return;
		// Looks at the script's time as the pieces come: once that is up, or a piece is refused at
		// the bound of elements, the pieces so far are dropped.
		NativeLoopSteps steps;
		// The ValueText temporary lives until the end of this whole statement, so its view stays
		// valid while split runs; taking the view in a statement of its own would leave it
		// dangling. The callback answers false to stop the split.
		const bool whole = split(text, ValueText(ca.args[0]).view(), limit, [&array, &steps](std::wstring_view piece) {
			return array->push(ActionValue(piece)) && steps.step();
		});
		if (!whole)
			return;
		// The number of pieces is known only now, so the elements are charged after the split. A
		// refusal drops the finished array.
		if (ca.context && !ca.context->chargeWork(array->size()))
			return;
	}
	ca.ret = ActionValue(array);
}

void AsString::String_substr(CallArgs& ca)
{
	if (const String* self = boxed(ca))
		ca.ret = ActionValue(substring(self->get(), toIndex(ca.args[0]), toIndex(ca.args[1])));
}

void AsString::String_substring(CallArgs& ca)
{
	if (const String* self = boxed(ca))
	{
		const uint32_t start = toIndex(ca.args[0]);
		// The end is exclusive and is turned into a count: substring(2, 5) takes 3 characters from
		// index 2.
		ca.ret = ActionValue(substring(self->get(), start, toIndex(ca.args[1]) - start));
	}
}

void AsString::String_toLowerCase(CallArgs& ca)
{
	if (const String* self = boxed(ca))
		ca.ret = newString(core::toLower(self->get()));
}

void AsString::String_toString(CallArgs& ca)
{
	// Answers the String object itself and makes no copy; valueOf is the one that gives the plain
	// text.
	if (boxed(ca))
		ca.ret = ActionValue(ca.self);
}

void AsString::String_toUpperCase(CallArgs& ca)
{
	if (const String* self = boxed(ca))
		ca.ret = newString(toUpper(self->get()));
}

void AsString::String_valueOf(CallArgs& ca)
{
	if (const String* self = boxed(ca))
		ca.ret = ActionValue(self->get());
}

}
