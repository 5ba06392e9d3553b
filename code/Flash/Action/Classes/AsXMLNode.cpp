/*
 * Supplies the method names of a document node with one shared handler that does nothing, so
 * script calling them runs on without a result. Objects made by construct hold no node data of
 * their own.
 */
#include "Flash/Action/Classes/AsXMLNode.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsXMLNode", AsXMLNode, ActionClass)

namespace
{

const wchar_t* const c_methods[] = {
	L"appendChild", L"cloneNode", L"getNamespaceForPrefix", L"getPrefixForNamespace", L"hasChildNodes", L"insertBefore",
	L"removeNode", L"toString"
};

}

Ref<AsXMLNode> AsXMLNode::getInstance()
{
	return getSingleInstance<AsXMLNode>();
}

AsXMLNode::AsXMLNode() : ActionClass(L"XMLNode")
{
}

void AsXMLNode::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// Even "toString" and "hasChildNodes" get the empty handler, so they yield undefined, not a
	// text or a boolean.
	for (const wchar_t* name : c_methods)
		prototype->setMember(name, ActionValue(createNativeMethod(this, &AsXMLNode::XMLNode_empty)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsXMLNode::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue(Ref<ActionObject>(new ActionObject(this)));
}

void AsXMLNode::XMLNode_empty(CallArgs& /*ca*/)
{
}

}
