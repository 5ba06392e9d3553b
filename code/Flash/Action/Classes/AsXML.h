#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "XML": the members of a loadable document, none of which keeps state. Loads
 * and sends answer false, byte counts 0, the properties read undefined and ignore writes; the
 * text given to a new XML object is never read. Its prototype continues in the XMLNode class.
 */
class AsXML : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsXML> getInstance();

	//! A new plain object of the class; the arguments are ignored.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsXML();

	void XML_empty(CallArgs& ca);
	void XML_zero(CallArgs& ca);
	void XML_false(CallArgs& ca);
};

}
