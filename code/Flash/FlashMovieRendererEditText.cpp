#include <vector>
#include "Core/Misc/String.h"
#include "Flash/FlashEdit.h"
#include "Flash/FlashEditInstance.h"
#include "Flash/FlashFont.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMovieRenderer.h"
#include "Flash/IDisplayRenderer.h"

// The movie renderer's edit-text layout: words filled into display lines of the field's box.

namespace korvane::flash
{
namespace
{

/*! A character that leaves a mark: neither a control character nor a space. Such characters draw
 * their glyph; the others only move the pen.
 */
bool isGraphic(wchar_t c)
{
	const uint32_t code = uint32_t(c) & 0xffff;
	if (code <= 0x20 || (code >= 0x7f && code <= 0xa0))
		return false;
	switch (code)
	{
	case 0x1680: case 0x2028: case 0x2029: case 0x202f: case 0x205f: case 0x3000: case 0xfeff:
		return false;
	default:
		return !(code >= 0x2000 && code <= 0x200b);
	}
}

// The glyph metrics of a field's font by character code.
class FontMetrics
{
public:
	explicit FontMetrics(const FlashFont* font) : m_font(font) {}

	uint32_t index(wchar_t c) const { return m_font->lookupIndex(uint16_t(c)); }

	//! Advance plus the kerning with the next character (none for the last), less 640, in font units.
	int32_t step(const std::wstring& word, size_t position) const
	{
		const wchar_t c = word[position];
		int32_t advance = m_font->getAdvance(index(c));
		if (position + 1 < word.size())
		{
			if (const KerningRecord* kerning = m_font->lookupKerningRecord(uint16_t(c), uint16_t(word[position + 1])))
				advance += kerning->adjustment;
		}
		return advance - 640;
	}

	int64_t width(const std::wstring& word) const
	{
		int64_t sum = 0;
		for (size_t i = 0; i < word.size(); ++i)
			sum += step(word, i);
		return sum;
	}

private:
	const FlashFont* m_font;
};

}

void FlashMovieRenderer::renderEditText(const FlashMovie* movie, const FlashEditInstance* instance, const Matrix33& matrix,
	const SwfCxTransform& cxform)
{
	const FlashEdit* edit = instance->getEdit();
	const FlashFont* font = edit ? movie->getFont(edit->getFontId()) : nullptr;
	if (!font)
		return;

	const FontMetrics metrics(font);
	const float height = float(edit->getFontHeight());
	const float scale = height * (font->getCoordinateType() != FlashFont::CtTwips ? 0.00005f : 0.001f);
	const float boxWidth = edit->getTextBounds().xmax - edit->getTextBounds().xmin;
	const bool wordWrap = edit->wordWrap();
	const float spaceWidth = float(font->getAdvance(metrics.index(L' '))) * scale;

	std::vector<std::wstring> lines;
	instance->getTextLines(lines);

	float y = height - 160.0f;
	std::vector<std::wstring> words;
	std::vector<float> widths;
	for (const std::wstring& line : lines)
	{
		words.clear();
		split(line, L" \t", words);
		widths.clear();
		for (const std::wstring& word : words)
			widths.push_back(float(metrics.width(word)) * scale);

		for (size_t first = 0; first < words.size();)
		{
			// The first word always fits; the others while wrapping is off or they stay inside the box.
			float lineWidth = widths[first];
			size_t end = first + 1;
			while (end < words.size() && (!wordWrap || spaceWidth + widths[end] + lineWidth < boxWidth))
			{
				lineWidth += spaceWidth + widths[end];
				++end;
			}

			float x = 0.0f;
			if (edit->getAlign() == FlashEdit::AnRight)
				x = boxWidth - lineWidth;
			else if (edit->getAlign() == FlashEdit::AnCenter)
				x = (boxWidth - lineWidth) * 0.5f;

			for (size_t w = first; w < end; ++w)
			{
				const std::wstring& word = words[w];
				for (size_t i = 0; i < word.size(); ++i)
				{
					const float step = float(metrics.step(word, i)) * scale;
					if (!isGraphic(word[i]))
					{
						x += step;
						continue;
					}
					// A graphic character the font has no outline for neither draws nor moves the pen.
					const FlashShape* glyph = font->getShape(metrics.index(word[i]));
					if (!glyph)
						continue;
					const Matrix33 glyphMatrix(scale, 0.0f, x, 0.0f, scale, y, 0.0f, 0.0f, 1.0f);
					m_displayRenderer->renderGlyph(movie, matrix * glyphMatrix, glyph, edit->getTextColor(), cxform);
					x += step;
				}
				x += spaceWidth;
			}

			y += height;
			first = end;
		}
	}
}

}
