#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "XMLNode": the methods of a document node, none of which does anything.
 * Nothing here parses or keeps a document; objects of the class are plain script objects.
 */
class AsXMLNode : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsXMLNode> getInstance();

	//! A new plain object of the class; the arguments are ignored.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsXMLNode();

	void XMLNode_empty(CallArgs& ca);
};

}
