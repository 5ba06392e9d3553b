/*
 * Holds the definition of a text field (bounds, font, colour, margins, layout flags and starting
 * text) and makes the instances that show it.
 */
#include "Flash/FlashEdit.h"

#include "Flash/FlashEditInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashEdit", FlashEdit, FlashCharacter)

FlashEdit::FlashEdit(uint16_t id, const SwfRect& textBounds, uint16_t fontId, uint16_t fontHeight, const SwfColor& textColor,
	const std::wstring& initialText, int32_t align, uint16_t leftMargin, uint16_t rightMargin, bool wordWrap, bool renderHtml)
:	FlashCharacter(id)
,	m_fontId(fontId)
,	m_fontHeight(fontHeight)
,	m_textBounds(textBounds)
,	m_textColor(textColor)
,	m_initialText(initialText)
,	m_align(align)
,	m_leftMargin(leftMargin)
,	m_rightMargin(rightMargin)
,	m_wordWrap(wordWrap)
,	m_renderHtml(renderHtml)
{
}

Ref<FlashCharacterInstance> FlashEdit::createInstance(ActionContext* context, FlashCharacterInstance* parent)
{
	// Unlike the base, which answers null, this has no refusal of its own. The instance gets this
	// definition and, separately, the text it starts with.
	return Ref<FlashCharacterInstance>(new FlashEditInstance(context, parent, this, m_initialText));
}

}
