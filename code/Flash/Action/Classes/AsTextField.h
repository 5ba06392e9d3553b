#pragma once

#include <string>
#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

class FlashEditInstance;

/*! The script class "TextField", whose prototype every text field (and every static text)
 * inherits: "text" reads the field's lines, each ended by a carriage return and a line feed, and
 * replaces them with one plain line (no HTML); "textWidth" and "textHeight" measure the text in
 * pixels, 0 when the movie lacks the field's font. "StyleSheet" is the style-sheet class, whose
 * sheets change nothing.
 *
 * The accessors act on text fields only: on a static text or any other object they do nothing
 * and read undefined.
 */
class AsTextField : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsTextField> getInstance();

	//! Undefined: text fields come from the movie's edit-text characters; new gives a plain object.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsTextField();

	std::wstring TextField_get_text(FlashEditInstance* self);
	void TextField_set_text(FlashEditInstance* self, const std::wstring& text);
	float TextField_get_textWidth(FlashEditInstance* self);
	float TextField_get_textHeight(FlashEditInstance* self);
};

}
