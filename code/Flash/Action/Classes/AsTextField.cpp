/*
 * Connects script reads and writes of a text field's properties to the native FlashEditInstance
 * behind it. createPrototype pairs each property name with typed accessors, which receive the
 * field as "self" and keep nothing in the class itself. Each read asks the field again, so it
 * reflects the field's present text.
 */
#include "Flash/Action/Classes/AsTextField.h"

#include <vector>
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/AsTextField_StyleSheet.h"
#include "Flash/FlashEditInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsTextField", AsTextField, ActionClass)

Ref<AsTextField> AsTextField::getInstance()
{
	return getSingleInstance<AsTextField>();
}

AsTextField::AsTextField() : ActionClass(L"TextField")
{
}

void AsTextField::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"StyleSheet", ActionValue(AsTextField_StyleSheet::getInstance()));
	prototype->addProperty(L"text", createNativeMethod(this, &AsTextField::TextField_get_text), createNativeMethod(this, &AsTextField::TextField_set_text));
	// The null setter leaves the two measurements without any code to run on assignment.
	prototype->addProperty(L"textWidth", createNativeMethod(this, &AsTextField::TextField_get_textWidth), nullptr);
	prototype->addProperty(L"textHeight", createNativeMethod(this, &AsTextField::TextField_get_textHeight), nullptr);
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsTextField::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

std::wstring AsTextField::TextField_get_text(FlashEditInstance* self)
{
	std::vector<std::wstring> lines;
	self->getTextLines(lines);
	std::wstring text;
	// The break follows the last line too: lines "a" and "b" read "a\r\nb\r\n", and a field that
	// reports no lines reads as empty text.
	for (const std::wstring& line : lines)
	{
		text += line;
		text += L"\r\n";
	}
	return text;
}

void AsTextField::TextField_set_text(FlashEditInstance* self, const std::wstring& text)
{
	self->setText(text);
}

float AsTextField::TextField_get_textWidth(FlashEditInstance* self)
{
	float width = 0.0f;
	float height = 0.0f;
	// The measured width counts only when the call reports success; otherwise the result is 0,
	// whatever was left in the variables.
	return self->getTextExtents(width, height) ? width : 0.0f;
}

float AsTextField::TextField_get_textHeight(FlashEditInstance* self)
{
	float width = 0.0f;
	float height = 0.0f;
	return self->getTextExtents(width, height) ? height : 0.0f;
}

}
