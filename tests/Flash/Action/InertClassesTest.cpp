/*
 * Checks native script classes by two routes: direct C++ calls that construct objects and call,
 * read or write their members, and bytecode built with Asm and run by ScriptRunner. An object is
 * shown to store nothing by its count of own members, where 1 means just the __proto__ link. For
 * the classes that warn, rows of a table give the access to make, the expected log line and the
 * expected answer, which describe turns into text for the comparison. A warning is written once
 * per context, so those rows depend on a fresh context and on a log capture opened before the
 * access.
 */
#include <cwchar>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Flash/Action/Classes/AsDate.h"
#include "Flash/Action/Classes/AsLoadVars.h"
#include "Flash/Action/Classes/AsLocalConnection.h"
#include "Flash/Action/Classes/AsMovieClipLoader.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/AsSound.h"
#include "Flash/Action/Classes/AsXML.h"
#include "Flash/Action/Classes/AsXMLNode.h"
#include "Flash/Action/Classes/Date.h"
#include "ActionTestUtilities.h"
#include "PropertyAccess.h"
#include "ScriptRunner.h"

// The classes whose members do no work: Date, XML and XMLNode, and the four that warn (LoadVars,
// LocalConnection, Sound, MovieClipLoader).

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

using Lines = std::vector<std::wstring>;

// A class without the member is recorded as a failure but does not stop the test; the caller then
// goes on with an undefined value.
ActionValue prototypeOf(ActionObject* classObject)
{
	ActionValue prototype;
	EXPECT_TRUE(classObject->getLocalMember(L"prototype", prototype));
	return prototype;
}

// Reads the own __proto__ link and does not walk the chain. A value that is no object, or holds a
// null one, gives undefined instead of a crash, so a comparison with an expected prototype fails
// in the normal way.
ActionValue protoOf(const ActionValue& object)
{
	ActionValue proto;
	if (object.isObject() && object.getObject())
		object.getObject()->getLocalMember(L"__proto__", proto);
	return proto;
}

// What a member returns, as a script would print it, and its type: "undefined", "number 0", "boolean false".
std::wstring describe(const ActionValue& value)
{
	// The type goes into the text because the value alone is ambiguous: a number 0 gives "number
	// 0", while a string "0" would give "other 0" and fail. Likewise a returned string "undefined"
	// cannot pass for the undefined value.
	if (value.isUndefined())
		return L"undefined";
	if (value.isNumber())
		return L"number " + value.asString();
	if (value.isBoolean())
		return L"boolean " + value.asString();
	return L"other " + value.asString();
}

// These 39 names are tied to the member count of 40 checked on the prototype below, the extra one
// being __proto__. A member added to the class needs a name here and a higher count there, or it
// stays untested.
const wchar_t* const c_dateMembers[] = {
	L"getDate", L"getDay", L"getFullYear", L"getHours", L"getMilliseconds", L"getMinutes", L"getMonth", L"getSeconds",
	L"getTime", L"getTimezoneOffset", L"getUTCDate", L"getUTCDay", L"getUTCFullYear", L"getUTCHours",
	L"getUTCMilliseconds", L"getUTCMinutes", L"getUTCMonth", L"getUTCSeconds", L"getUTCYear", L"getYear",
	L"setDate", L"setFullYear", L"setHours", L"setMilliseconds", L"setMinutes", L"setMonth", L"setSeconds", L"setTime",
	L"setUTCDate", L"setUTCFullYear", L"setUTCHours", L"setUTCMilliseconds", L"setUTCMinutes", L"setUTCMonth",
	L"setUTCSeconds", L"setYear", L"toString", L"UTC", L"valueOf"
};

}

TEST(DateClassTest, EveryConstructorFormMakesAnEmptyDate)
{
	Ref<ActionContext> context = makeContext();
	Ref<AsDate> dateClass = AsDate::getInstance();
	// The forms cover no argument, a single number, a single string, the shortest list of date
	// parts and the full list of seven. Each must give the same result, so the arguments have no
	// effect that a script could see.
	const std::vector<std::vector<ActionValue>> forms = {
		{},
		{ number(1234567890000.0f) },
		{ text(L"2009-02-13") },
		{ number(2009), number(1) },
		{ number(2009), number(1), number(13), number(23), number(31), number(30), number(500) },
	};
	// Starts undefined and then holds the object of the pass before, so each form is compared with
	// its predecessor to show that construct does not hand out one shared object.
	ActionValue previous;
	for (const std::vector<ActionValue>& args : forms)
	{
		const ActionValue date = construct(dateClass, context, args);
		// Fatal on purpose: the checks after it dereference the object, which a failed construct
		// would not supply.
		ASSERT_TRUE(checkedCast<Date>(static_cast<Object*>(date.getObject())));
		EXPECT_NE(date.getObject(), previous.getObject());
		EXPECT_EQ(protoOf(date).getObject(), prototypeOf(dateClass).getObject());
		// The single own member is __proto__. An argument kept as a member would raise the count.
		EXPECT_EQ(date.getObject()->getLocalMembers().size(), 1u);
		// The text names the native type Date, whereas an XMLNode object below prints as a plain
		// ActionObject. It is not what the toString member returns, since that answers undefined.
		EXPECT_EQ(date.asString(), L"object (korvane.flash.Date)");
		EXPECT_EQ(date.asNumber(), 0.0f);
		previous = date;
	}
	// Called as a plain function it constructs as well.
	EXPECT_TRUE(checkedCast<Date>(static_cast<Object*>(callFunction(context, dateClass, nullptr).getObject())));
}

TEST(DateClassTest, EveryMemberAnswersUndefinedAndKeepsNoTime)
{
	Ref<ActionContext> context = makeContext();
	const ActionValue date = construct(AsDate::getInstance(), context);
	// The raw pointer stays usable after the temporary value is gone, because the class object
	// still has the prototype as its member.
	ActionObject* prototype = prototypeOf(AsDate::getInstance()).getObject();
	EXPECT_EQ(prototype->getLocalMembers().size(), 40u) << "39 members and __proto__";
	for (const wchar_t* member : c_dateMembers)
	{
		// Three argument shapes for each of the 39 members, 117 calls in all: a setter given a
		// value and a getter given a surplus one must both answer undefined.
		for (const std::vector<ActionValue>& args : std::vector<std::vector<ActionValue>>{ {}, { number(2000) }, { number(2000), number(5), number(6) } })
			EXPECT_TRUE(callMethod(context, date.getObject(), member, args).isUndefined()) << member;
	}
	// Setters come first, so a getter that answered from stored state would now give 2000 or 0 in
	// place of undefined.
	callMethod(context, date.getObject(), L"setFullYear", { number(2000) });
	callMethod(context, date.getObject(), L"setTime", { number(0) });
	EXPECT_TRUE(callMethod(context, date.getObject(), L"getFullYear").isUndefined());
	EXPECT_TRUE(callMethod(context, date.getObject(), L"getTime").isUndefined());
	// Still just __proto__ after all the setter calls, so none of them left its value behind as an
	// own member.
	EXPECT_EQ(date.getObject()->getLocalMembers().size(), 1u);
	// UTC lives on the prototype and is reached on the class object too.
	EXPECT_TRUE(callMethod(context, AsDate::getInstance(), L"UTC", { number(2000), number(0) }).isUndefined());
}

TEST(DateClassTest, ScriptsSeeNoTime)
{
	ScriptRunner runner;
	// Operands are pushed in reverse: the last argument first, then the others, the argument count
	// and the name on top. For new Date(2000, 0, 1) that is 1, 0, 2000, 3, "Date", and the "d"
	// underneath stays on the stack as the name SetVariable needs. The result of setFullYear is
	// popped because nothing uses it and it would otherwise stay on the stack.
	Asm program;
	// d = new Date(2000, 0, 1); d.setFullYear(2010); trace(d.getFullYear()); trace(d.getTime()); trace(d); trace(Date.UTC(2000, 0));
	program.push({ Asm::str("d"), Asm::num(1), Asm::num(0), Asm::num(2000), Asm::num(3), Asm::str("Date") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::num(2010), Asm::num(1), Asm::str("d") }).op(op::GetVariable).push({ Asm::str("setFullYear") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::num(0), Asm::str("d") }).op(op::GetVariable).push({ Asm::str("getFullYear") }).op(op::CallMethod).op(op::Trace)
		.push({ Asm::num(0), Asm::str("d") }).op(op::GetVariable).push({ Asm::str("getTime") }).op(op::CallMethod).op(op::Trace)
		.push({ Asm::str("d") }).op(op::GetVariable).op(op::Trace)
		.push({ Asm::num(0), Asm::num(2000), Asm::num(2), Asm::str("Date") }).op(op::GetVariable).push({ Asm::str("UTC") }).op(op::CallMethod).op(op::Trace);
	// One line per trace in program order: getFullYear, getTime, the object itself, then Date.UTC.
	// The year 2010 set before them appears nowhere.
	EXPECT_EQ(runner.run(program), (Traces{ L"undefined", L"undefined", L"object (korvane.flash.Date)", L"undefined" }));
	// Date does nothing silently, unlike the four classes tested further down, which report each
	// unimplemented method.
	EXPECT_TRUE(runner.warnings.empty());
}

TEST(XmlClassesTest, ObjectsKeepNothing)
{
	Ref<ActionContext> context = makeContext();
	// Both captures open before the first object is made, so the empty logs checked at the end
	// cover construction, calls and property accesses alike.
	korvane::test::LogCapture warnings(log::warning);
	korvane::test::LogCapture errors(log::error);

	// The markup is neither parsed into child nodes that show as members nor kept as text: the own
	// member count below stays 1.
	const ActionValue xml = construct(AsXML::getInstance(), context, { text(L"<a><b>text</b></a>") });
	ASSERT_TRUE(xml.isObject());
	EXPECT_EQ(protoOf(xml).getObject(), prototypeOf(AsXML::getInstance()).getObject());
	EXPECT_EQ(xml.getObject()->getLocalMembers().size(), 1u);
	// The XML prototype continues in the XMLNode class object, not in its prototype.
	EXPECT_EQ(protoOf(prototypeOf(AsXML::getInstance())).getObject(), static_cast<ActionObject*>(AsXMLNode::getInstance().ptr()));
	// The same pattern one step up: the XMLNode prototype continues in the Object class object
	// itself. From an XML object the path is therefore XML prototype, XMLNode class object, and
	// not the XMLNode prototype.
	EXPECT_EQ(protoOf(prototypeOf(AsXMLNode::getInstance())).getObject(), static_cast<ActionObject*>(AsObject::getInstance().ptr()));

	// Results are written in the form describe produces, so the type counts too: load must answer
	// the boolean false, not undefined or 0.
	const struct
	{
		const wchar_t* member;
		const wchar_t* result;
	} methods[] = {
		{ L"addRequestHeader", L"undefined" }, { L"createElement", L"undefined" }, { L"createTextNode", L"undefined" },
		{ L"getBytesLoaded", L"number 0" }, { L"getBytesTotal", L"number 0" }, { L"load", L"boolean false" },
		{ L"parseXML", L"undefined" }, { L"send", L"boolean false" }, { L"sendAndLoad", L"undefined" },
	};
	for (const auto& method : methods)
	{
		// Called with arguments and then without, since the fixed answer must not depend on them
		// or on their number.
		EXPECT_EQ(describe(callMethod(context, xml.getObject(), method.member, { text(L"<c/>"), number(1) })), method.result) << method.member;
		EXPECT_EQ(describe(callMethod(context, xml.getObject(), method.member)), method.result) << method.member;
	}
	for (const wchar_t* property : { L"contentType", L"docTypeDecl", L"idMap", L"ignoreWhite", L"loaded", L"status", L"xmlDecl" })
	{
		// The write reports success although the value is dropped, because a setter takes it.
		// Writing true makes a stored value easy to tell from the undefined that the read must
		// give.
		EXPECT_TRUE(writeMember(context, xml.getObject(), property, ActionValue(true)));
		EXPECT_TRUE(readMember(context, xml.getObject(), property).isUndefined()) << property;
	}
	// Seven successful writes later there is still no own member, so none of them created a plain
	// member that would hide the property on the prototype.
	EXPECT_EQ(xml.getObject()->getLocalMembers().size(), 1u);

	// The node methods are not reached from an XML object: the chain stops at the XMLNode class object.
	ActionValue found;
	// getMember follows the whole chain. appendChild lives on the XMLNode prototype, which the
	// chain passes by, so the lookup fails instead of finding an inert method.
	EXPECT_FALSE(xml.getObject()->getMember(L"appendChild", found));

	// The node type and name are dropped as well; the count of own members at the end of the node
	// checks stays 1.
	const ActionValue node = construct(AsXMLNode::getInstance(), context, { number(1), text(L"name") });
	ASSERT_TRUE(node.isObject());
	EXPECT_EQ(protoOf(node).getObject(), prototypeOf(AsXMLNode::getInstance()).getObject());
	// The node is passed as its own argument, so appendChild and insertBefore get a real object
	// and still do nothing with it.
	for (const wchar_t* member : { L"appendChild", L"cloneNode", L"getNamespaceForPrefix", L"getPrefixForNamespace", L"hasChildNodes",
		L"insertBefore", L"removeNode", L"toString" })
		EXPECT_TRUE(callMethod(context, node.getObject(), member, { node }).isUndefined()) << member;
	// No native type of its own: the object is a plain ActionObject that has the XMLNode
	// prototype. The text does not come from the toString member, which has just answered
	// undefined.
	EXPECT_EQ(node.asString(), L"object (korvane.flash.ActionObject)");
	EXPECT_EQ(node.getObject()->getLocalMembers().size(), 1u);

	// Called as functions, both classes construct; nothing writes to a log.
	EXPECT_TRUE(callFunction(context, AsXML::getInstance(), nullptr).isObject());
	EXPECT_TRUE(callFunction(context, AsXMLNode::getInstance(), nullptr).isObject());
	EXPECT_TRUE(warnings.lines().empty());
	EXPECT_TRUE(errors.lines().empty());
}

namespace
{

// One access to one member and what must come of it. The class is given by its script name and
// looked up in the global object, so a row also proves that the class is registered there.
struct InertMember
{
	const wchar_t* className;
	const wchar_t* member;
	// Selects how the test reaches the member. A Write row is followed by a read of the same
	// property, because a write has no answer of its own to compare.
	enum Kind
	{
		Method,
		Read,
		Write
	} kind;
	// The exact log line, or null where the access must be silent. For a Write row this is the
	// "(set)" line; the "(get)" line of the read that follows is derived from it.
	const wchar_t* warning;
	// The answer as describe prints it; for a Write row, the answer of the following read.
	const wchar_t* result;
};

// Fixed answers differ even within one class: Sound gives 100 for getVolume but 0 for getPan, and
// its properties answer without a warning. Of those properties only checkPolicyFile has a Write
// row, since the other three refuse to be written, which a later test checks.
const InertMember c_inertMembers[] = {
	{ L"LoadVars", L"addRequestHeader", InertMember::Method, L"LoadVars.addRequestHeader not implemented", L"undefined" },
	{ L"LoadVars", L"decode", InertMember::Method, L"LoadVars.decode not implemented", L"undefined" },
	{ L"LoadVars", L"getBytesLoaded", InertMember::Method, L"LoadVars.getBytesLoaded not implemented", L"undefined" },
	{ L"LoadVars", L"getBytesTotal", InertMember::Method, L"LoadVars.getBytesTotal not implemented", L"undefined" },
	{ L"LoadVars", L"load", InertMember::Method, L"LoadVars.load not implemented", L"undefined" },
	{ L"LoadVars", L"send", InertMember::Method, L"LoadVars.send not implemented", L"undefined" },
	{ L"LoadVars", L"sendAndLoad", InertMember::Method, L"LoadVars.sendAndLoad not implemented", L"undefined" },
	{ L"LoadVars", L"toString", InertMember::Method, L"LoadVars.toString not implemented", L"undefined" },
	{ L"LoadVars", L"contentType", InertMember::Read, L"LoadVars.contentType (get) not implemented", L"undefined" },
	{ L"LoadVars", L"contentType", InertMember::Write, L"LoadVars.contentType (set) not implemented", L"undefined" },
	{ L"LoadVars", L"loaded", InertMember::Read, L"LoadVars.loaded (get) not implemented", L"undefined" },
	{ L"LoadVars", L"loaded", InertMember::Write, L"LoadVars.loaded (set) not implemented", L"undefined" },
	{ L"LocalConnection", L"close", InertMember::Method, L"LocalConnection.close not implemented", L"undefined" },
	{ L"LocalConnection", L"connect", InertMember::Method, L"LocalConnection.connect not implemented", L"boolean false" },
	{ L"LocalConnection", L"domain", InertMember::Method, L"LocalConnection.domain not implemented", L"undefined" },
	{ L"LocalConnection", L"send", InertMember::Method, L"LocalConnection.send not implemented", L"boolean false" },
	{ L"Sound", L"attachSound", InertMember::Method, L"Sound.attachSound not implemented", L"undefined" },
	{ L"Sound", L"getBytesLoaded", InertMember::Method, L"Sound.getBytesLoaded not implemented", L"number 0" },
	{ L"Sound", L"getBytesTotal", InertMember::Method, L"Sound.getBytesTotal not implemented", L"number 0" },
	{ L"Sound", L"getPan", InertMember::Method, L"Sound.getPan not implemented", L"number 0" },
	{ L"Sound", L"getTransform", InertMember::Method, L"Sound.getTransform not implemented", L"undefined" },
	{ L"Sound", L"getVolume", InertMember::Method, L"Sound.getVolume not implemented", L"number 100" },
	{ L"Sound", L"loadSound", InertMember::Method, L"Sound.loadSound not implemented", L"undefined" },
	{ L"Sound", L"setPan", InertMember::Method, L"Sound.setPan not implemented", L"undefined" },
	{ L"Sound", L"setTransform", InertMember::Method, L"Sound.setTransform not implemented", L"undefined" },
	{ L"Sound", L"setVolume", InertMember::Method, L"Sound.setVolume not implemented", L"undefined" },
	{ L"Sound", L"start", InertMember::Method, L"Sound.start not implemented", L"undefined" },
	{ L"Sound", L"stop", InertMember::Method, L"Sound.stop not implemented", L"undefined" },
	{ L"Sound", L"checkPolicyFile", InertMember::Read, nullptr, L"boolean false" },
	{ L"Sound", L"checkPolicyFile", InertMember::Write, nullptr, L"boolean false" },
	{ L"Sound", L"duration", InertMember::Read, nullptr, L"number 0" },
	{ L"Sound", L"id3", InertMember::Read, nullptr, L"boolean true" },
	{ L"Sound", L"position", InertMember::Read, nullptr, L"number 0" },
	{ L"MovieClipLoader", L"addListener", InertMember::Method, L"MovieClipLoader.addListener not implemented", L"boolean false" },
	{ L"MovieClipLoader", L"getProgress", InertMember::Method, L"MovieClipLoader.getProgress not implemented", L"number 0" },
	{ L"MovieClipLoader", L"loadClip", InertMember::Method, L"MovieClipLoader.loadClip not implemented", L"boolean false" },
	{ L"MovieClipLoader", L"removeListener", InertMember::Method, L"MovieClipLoader.removeListener not implemented", L"boolean false" },
	{ L"MovieClipLoader", L"unloadClip", InertMember::Method, L"MovieClipLoader.unloadClip not implemented", L"boolean false" },
};

// Finds the class the way a script does, by name in the global object. The cast gives null if the
// name leads to something other than a class, so callers must check the result before using it.
ActionClass* classNamed(ActionContext* context, const wchar_t* name)
{
	ActionValue value;
	context->getGlobal()->getMember(name, value);
	return checkedCast<ActionClass>(static_cast<Object*>(value.getObject()));
}

// An object of the class as the new operator makes it: built from the class, then handed to construct.
ActionValue newObjectOf(ActionClass* classObject, ActionContext* context)
{
	// Needed for Sound, whose construct returns undefined: the object made here is then the
	// result. For LoadVars construct returns an object of its own, which is used, and this one is
	// released with its Ref.
	Ref<ActionObject> made(new ActionObject(classObject));
	const ActionValue constructed = construct(classObject, context);
	return constructed.isObject() ? constructed : ActionValue(made);
}

}

TEST(NoBehaviourClassesTest, EachMemberWarnsOnceAndAnswersItsFixedValue)
{
	for (const InertMember& row : c_inertMembers)
	{
		// Puts the member name into each failure message of this pass. The string is built from a
		// range of wide characters, each narrowed to char, which keeps the text intact because the
		// names in the table are plain ASCII.
		SCOPED_TRACE(std::string(row.member, row.member + std::wcslen(row.member)));
		// A movie writes each warning line once: every row is a movie of its own.
		Ref<ActionContext> context = makeContext();
		ActionClass* classObject = classNamed(context, row.className);
		// Stops the test here, as a null class would be dereferenced in the next step.
		ASSERT_TRUE(classObject);
		const ActionValue object = newObjectOf(classObject, context);
		ASSERT_TRUE(object.isObject());

		// Opened after the object is made, so the expected lines are those of the member access
		// alone. Silent construction is checked in a test of its own.
		korvane::test::LogCapture warnings(log::warning);
		korvane::test::LogCapture errors(log::error);
		ActionValue result;
		switch (row.kind)
		{
		case InertMember::Method:
			// The arguments are arbitrary and must not shape the answer: none of the fixed results
			// is 50 or "x".
			result = callMethod(context, object.getObject(), row.member, { number(50), text(L"x") });
			break;
		case InertMember::Read:
			result = readMember(context, object.getObject(), row.member);
			break;
		case InertMember::Write:
			// The write succeeds even though nothing is kept. 42 matches no fixed answer, so a
			// stored value would show in the read below.
			EXPECT_TRUE(writeMember(context, object.getObject(), row.member, number(42)));
			// The value is dropped: no own member, and the warning of the read follows.
			EXPECT_EQ(object.getObject()->getLocalMembers().size(), 1u);
			result = readMember(context, object.getObject(), row.member);
			break;
		}
		EXPECT_EQ(describe(result), row.result);
		Lines expected;
		if (row.warning)
			expected.push_back(row.warning);
		// The read after a write warns separately, as getter and setter have different lines.
		// "LoadVars.loaded (set) not implemented" becomes "LoadVars.loaded (get) not implemented":
		// the 5 is the length of "(set)". A Write row with a warning must contain that text, since
		// replace throws when find does not locate it.
		if (row.kind == InertMember::Write && row.warning)
			expected.push_back(std::wstring(row.warning).replace(std::wstring(row.warning).find(L"(set)"), 5, L"(get)"));
		// Compares the whole list, so an extra line fails as well as a lost one. A row with a null
		// warning expects an empty list.
		EXPECT_EQ(warnings.lines(), expected);
		// The same call again, as a movie makes it every frame, writes nothing more.
		if (row.kind == InertMember::Method)
		{
			// Reuses the context and the object, because the record of lines already written
			// belongs to this movie; a new context would warn again.
			callMethod(context, object.getObject(), row.member, { number(50), text(L"x") });
			EXPECT_EQ(warnings.lines(), expected);
		}
		EXPECT_TRUE(errors.lines().empty());
	}
}

TEST(NoBehaviourClassesTest, ConstructionAndFixedValuesThatDoNotMove)
{
	Ref<ActionContext> context = makeContext();
	korvane::test::LogCapture warnings(log::warning);

	// Sound constructs nothing; the other three give a fresh plain object of the class each time.
	EXPECT_TRUE(construct(AsSound::getInstance(), context).isUndefined());
	// A plain call gives undefined as construct does. An object appears only through the new
	// operator, which supplies its own.
	EXPECT_TRUE(callFunction(context, AsSound::getInstance(), nullptr).isUndefined());
	// The casts give the three instances one pointer type, which the braced list needs to deduce
	// its element type.
	for (ActionClass* classObject : { static_cast<ActionClass*>(AsLoadVars::getInstance()), static_cast<ActionClass*>(AsLocalConnection::getInstance()),
		static_cast<ActionClass*>(AsMovieClipLoader::getInstance()) })
	{
		const ActionValue first = construct(classObject, context);
		// The second object comes from a plain call with an argument, so the checks below cover
		// both ways of making one.
		const ActionValue second = callFunction(context, classObject, nullptr, { number(1) });
		ASSERT_TRUE(first.isObject() && second.isObject());
		EXPECT_NE(first.getObject(), second.getObject());
		EXPECT_EQ(protoOf(first).getObject(), prototypeOf(classObject).getObject());
		EXPECT_EQ(first.asString(), L"object (korvane.flash.ActionObject)");
	}
	// Must stand before the Sound calls below, which do warn; it shows that making objects of any
	// of the four classes is silent.
	EXPECT_TRUE(warnings.lines().empty());

	// Sound's volume and pan stay where they are whatever is set; its read-only properties have no setter.
	const ActionValue sound = newObjectOf(AsSound::getInstance(), context);
	// 10 and -100 lie well away from the fixed 100 and 0, so a setter that took effect could not
	// go unnoticed.
	callMethod(context, sound.getObject(), L"setVolume", { number(10) });
	callMethod(context, sound.getObject(), L"setPan", { number(-100) });
	EXPECT_EQ(callMethod(context, sound.getObject(), L"getVolume").asNumber(), 100.0f);
	EXPECT_EQ(callMethod(context, sound.getObject(), L"getPan").asNumber(), 0.0f);
	// With no setter the write itself reports failure, unlike LoadVars.loaded, where a setter
	// takes the value and drops it.
	for (const wchar_t* property : { L"duration", L"id3", L"position" })
		EXPECT_FALSE(writeMember(context, sound.getObject(), property, number(1))) << property;
	// One line each for setVolume, setPan, getVolume and getPan. The three refused writes add
	// none.
	EXPECT_EQ(warnings.lines().size(), 4u);
}

TEST(NoBehaviourClassesTest, ScriptsGetTheSameAnswers)
{
	ScriptRunner runner;
	// Objects and property names go below the value they belong to: SetMember finds the object,
	// then the name, then the value on top. Sound is used both with NewObject, which yields a
	// usable object although its construct returns undefined, and with CallFunction, which yields
	// undefined itself.
	Asm program;
	// s = new Sound(); trace(s.getVolume()); trace(s.id3); trace(Sound());
	program.push({ Asm::str("s"), Asm::num(0), Asm::str("Sound") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::num(0), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("getVolume") }).op(op::CallMethod).op(op::Trace)
		.push({ Asm::str("s") }).op(op::GetVariable).push({ Asm::str("id3") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::num(0), Asm::str("Sound") }).op(op::CallFunction).op(op::Trace)
		// lv = new LoadVars(); lv.loaded = true; trace(lv.loaded);
		.push({ Asm::str("lv"), Asm::num(0), Asm::str("LoadVars") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("lv") }).op(op::GetVariable).push({ Asm::str("loaded"), Asm::boolean(true) }).op(op::SetMember)
		.push({ Asm::str("lv") }).op(op::GetVariable).push({ Asm::str("loaded") }).op(op::GetMember).op(op::Trace)
		// x = new XML("<a/>"); x.ignoreWhite = true; trace(x.ignoreWhite); trace(x.load("file.xml"));
		.push({ Asm::str("x"), Asm::str("<a/>"), Asm::num(1), Asm::str("XML") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("x") }).op(op::GetVariable).push({ Asm::str("ignoreWhite"), Asm::boolean(true) }).op(op::SetMember)
		.push({ Asm::str("x") }).op(op::GetVariable).push({ Asm::str("ignoreWhite") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::str("file.xml"), Asm::num(1), Asm::str("x") }).op(op::GetVariable).push({ Asm::str("load") }).op(op::CallMethod).op(op::Trace);
	// In program order: getVolume, id3, the plain call Sound(), then lv.loaded, x.ignoreWhite and
	// x.load. The two properties read undefined although true was written to each just before.
	EXPECT_EQ(runner.run(program), (Traces{ L"100", L"true", L"undefined", L"undefined", L"undefined", L"false" }));
	// One runner is one movie, and each of these three accesses happens once. Reading id3, calling
	// Sound() and everything done with the XML object add no line.
	EXPECT_EQ(runner.warnings, (Traces{ L"Sound.getVolume not implemented", L"LoadVars.loaded (set) not implemented",
		L"LoadVars.loaded (get) not implemented" }));
}
