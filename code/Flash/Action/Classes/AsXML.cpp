/*
 * Answers script calls on XML documents with fixed results and does no loading or parsing.
 * createPrototype binds the names to three shared handlers that differ only in what they leave in
 * ca.ret: nothing, 0 or false.
 */
#include "Flash/Action/Classes/AsXML.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsXMLNode.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsXML", AsXML, ActionClass)

namespace
{

const wchar_t* const c_properties[] = { L"contentType", L"docTypeDecl", L"idMap", L"ignoreWhite", L"loaded", L"status", L"xmlDecl" };

}

Ref<AsXML> AsXML::getInstance()
{
	return getSingleInstance<AsXML>();
}

AsXML::AsXML() : ActionClass(L"XML")
{
}

void AsXML::createPrototype()
{
	using Method = void (AsXML::*)(CallArgs&);
	// The handler chosen in a row decides the answer: "load" and "send" give false, while
	// "sendAndLoad" leaves the result undefined.
	const struct
	{
		const wchar_t* name;
		Method method;
	} methods[] = {
		{ L"addRequestHeader", &AsXML::XML_empty },
		{ L"createElement", &AsXML::XML_empty },
		{ L"createTextNode", &AsXML::XML_empty },
		{ L"getBytesLoaded", &AsXML::XML_zero },
		{ L"getBytesTotal", &AsXML::XML_zero },
		{ L"load", &AsXML::XML_false },
		{ L"parseXML", &AsXML::XML_empty },
		{ L"send", &AsXML::XML_false },
		{ L"sendAndLoad", &AsXML::XML_empty },
	};

	Ref<ActionObject> prototype(new ActionObject());
	// The link is the XMLNode class object itself, not its "prototype" member.
	prototype->setMember(L"__proto__", ActionValue(AsXMLNode::getInstance()));
	for (const auto& method : methods)
		prototype->setMember(method.name, ActionValue(createNativeMethod(this, method.method)));
	// Reader and writer are both the empty handler, so an assigned value is dropped and the next
	// read is still undefined.
	for (const wchar_t* name : c_properties)
		prototype->addProperty(name, createNativeMethod(this, &AsXML::XML_empty), createNativeMethod(this, &AsXML::XML_empty));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsXML::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue(Ref<ActionObject>(new ActionObject(this)));
}

void AsXML::XML_empty(CallArgs& /*ca*/)
{
}

void AsXML::XML_zero(CallArgs& ca)
{
	ca.ret = ActionValue(0.0f);
}

void AsXML::XML_false(CallArgs& ca)
{
	ca.ret = ActionValue(false);
}

}
