/*
 * Holds the fixed settings of a text field: its font, box, colour, margins and starting text. The
 * constructor takes them all and there is no setter, so the instances placed from one definition
 * can share it. FlashEditInstance keeps the changing text and reads the font id, height, bounds
 * and HTML choice from here.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Flash/FlashCharacter.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

//! A dynamic text field's definition (DefineEditText), set once from the tag.
class FlashEdit : public FlashCharacter
{
	KORVANE_RTTI_CLASS;

public:
	enum Align : int32_t
	{
		AnLeft = 0,
		AnRight = 1,
		AnCenter = 2
	};

	FlashEdit(uint16_t id, const SwfRect& textBounds, uint16_t fontId, uint16_t fontHeight, const SwfColor& textColor,
		const std::wstring& initialText, int32_t align, uint16_t leftMargin, uint16_t rightMargin, bool wordWrap, bool renderHtml);

	uint16_t getFontId() const { return m_fontId; }

	uint16_t getFontHeight() const { return m_fontHeight; }

	const SwfRect& getTextBounds() const { return m_textBounds; }

	const SwfColor& getTextColor() const { return m_textColor; }

	const std::wstring& getInitialText() const { return m_initialText; }

	int32_t getAlign() const { return m_align; }

	uint16_t getLeftMargin() const { return m_leftMargin; }

	uint16_t getRightMargin() const { return m_rightMargin; }

	bool wordWrap() const { return m_wordWrap; }

	bool renderHtml() const { return m_renderHtml; }

	//! A new text field holding this character's initial text.
	Ref<FlashCharacterInstance> createInstance(ActionContext* context, FlashCharacterInstance* parent) override;

private:
	uint16_t m_fontId;
	uint16_t m_fontHeight;
	SwfRect m_textBounds;
	SwfColor m_textColor;
	std::wstring m_initialText;
	// Kept as a plain integer, so the type does not limit it to the Align values.
	int32_t m_align;
	uint16_t m_leftMargin;
	uint16_t m_rightMargin;
	bool m_wordWrap;
	bool m_renderHtml;
};

}
