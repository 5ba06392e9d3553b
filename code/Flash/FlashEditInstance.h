#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Thread/Semaphore.h"
#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

class FlashEdit;

/*! A placed dynamic text field: the field's current text as a list of lines, replaced by scripts
 * (the TextField class) and copied by the movie renderer, each under the instance's lock; and the
 * size of that text in the field's font.
 *
 * HTML text is untrusted: it is parsed by the HTML reader and only the texts of its elements are
 * kept, one line per element below the document's root. Tags, known or not, add nothing, so no
 * link is followed and no image is loaded; a reference to no known entity stays as written. A
 * text with more than MaxHtmlTags tags, or whose elements nest deeper than MaxHtmlNesting, is
 * refused like one that does not parse.
 */
class FlashEditInstance : public FlashCharacterInstance
{
	KORVANE_RTTI_CLASS;

public:
	//! Upper bounds on the opening angle brackets and on the element depth of an HTML text.
	static constexpr uint32_t MaxHtmlTags = 4096;
	static constexpr int32_t MaxHtmlNesting = 64;

	//! The initial text is HTML when the character says so, plain otherwise.
	FlashEditInstance(ActionContext* context, FlashCharacterInstance* parent, FlashEdit* edit, const std::wstring& initialText);

	~FlashEditInstance() override;

	FlashEdit* getEdit() const { return m_edit; }

	/*! The whole text becomes the one line, line feeds and all. False, the lines unchanged, when
	 * they would take the movie past its bound of text (ActionContext::c_maxText), which they count
	 * against like any text it keeps.
	 */
	bool setText(const std::wstring& text);

	//! One line per element child of the document with text; false, the lines unchanged, when the text is refused or past that bound.
	bool setHtmlText(const std::wstring& text);

	//! A copy of the lines, made under the lock.
	void getTextLines(std::vector<std::wstring>& outLines) const;

	/*! Width of the widest line and height of all lines in pixels, in the field's font at its
	 * height; false, outputs untouched, when the movie has no such font.
	 */
	bool getTextExtents(float& outWidth, float& outHeight) const;

	SwfRect getBounds() const override;

private:
	// Guards the lines, which the movie renderer copies while it builds a frame.
	mutable Semaphore m_lock;
	Ref<FlashEdit> m_edit;
	std::vector<std::wstring> m_lines;
	// Code units of the lines; read and written on the script's thread only.
	uint64_t m_linesLength = 0;
};

}
