#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "String", whose prototype every boxed string inherits. Positions count
 * UTF-16 code units; integer arguments are truncated and taken modulo 2^32, so a negative
 * count reaches the end of the text. Applied to anything but a boxed string the methods yield
 * undefined ("fromCharCode" excepted: it does not read its "this").
 */
class AsString : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsString> getInstance();

	//! A new String of the first argument's text; empty without one.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsString();

	void String_charAt(CallArgs& ca);
	void String_charCodeAt(CallArgs& ca);
	void String_concat(CallArgs& ca);
	void String_fromCharCode(CallArgs& ca);
	void String_indexOf(CallArgs& ca);
	void String_lastIndexOf(CallArgs& ca);
	void String_slice(CallArgs& ca);
	void String_split(CallArgs& ca);
	void String_substr(CallArgs& ca);
	void String_substring(CallArgs& ca);
	void String_toLowerCase(CallArgs& ca);
	void String_toString(CallArgs& ca);
	void String_toUpperCase(CallArgs& ca);
	void String_valueOf(CallArgs& ca);
};

}
