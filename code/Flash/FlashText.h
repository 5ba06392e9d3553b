#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Matrix33.h"
#include "Core/Memory/AlignedArray.h"
#include "Flash/FlashCharacter.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

//! One positioned glyph of static text; positions and height in twips.
struct TextGlyph
{
	uint16_t fontId;
	int16_t x;
	int16_t y;
	int16_t height;
	SwfColor color;
	uint32_t glyphIndex;
};

//! Static text (DefineText, DefineText2): bounds, text matrix and every glyph of its records in order.
class FlashText : public FlashCharacter
{
	KORVANE_RTTI_CLASS;

public:
	FlashText(uint16_t id, const SwfRect& textBounds, const Matrix33& textMatrix);

	Ref<FlashCharacterInstance> createInstance(ActionContext* context, FlashCharacterInstance* parent) override;

	//! Always true.
	bool create(const std::vector<const SwfTextRecord*>& textRecords);

	const SwfRect& getTextBounds() const { return m_textBounds; }

	const Matrix33& getTextMatrix() const { return m_textMatrix; }

	const AlignedArray<TextGlyph>& getGlyphs() const { return m_glyphs; }

private:
	SwfRect m_textBounds;
	Matrix33 m_textMatrix;
	AlignedArray<TextGlyph> m_glyphs;
};

}
