/*
 * Draws one frame of a movie by walking the root clip's display list depth first and handing
 * shapes, morph shapes and glyphs to the display renderer with their combined matrix and colour
 * transform. Sprites and characters call each other recursively: a sprite walks its layers, and a
 * layer that is itself a sprite or a button leads back into the same walk. Masks are drawn into
 * the display renderer before the content they clip and drawn again to take them off. Counters
 * shared by the whole walk bound the instances, the clip nesting and the mask nesting; they are
 * reset at the start of each frame, so a frame past a bound is drawn in part or without some
 * masks. Text is turned into glyphs here, and edit text is also wrapped and aligned.
 */
#include "Flash/FlashMovieRenderer.h"

#include <algorithm>
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/FlashButtonInstance.h"
#include "Flash/FlashEdit.h"
#include "Flash/FlashEditInstance.h"
#include "Flash/FlashFont.h"
#include "Flash/FlashMorphShapeInstance.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashShapeInstance.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/FlashText.h"
#include "Flash/FlashTextInstance.h"
#include "Flash/IDisplayRenderer.h"

namespace korvane::flash
{

namespace
{

// Printing characters: not blank, not a control character, not a space or format mark. Decided
// here rather than by the C library, whose answer depends on the process locale.
bool isGraphic(wchar_t c)
{
	// A character rejected here is not drawn in edit text, but its advance still moves the pen.
	if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
		c == 0x3000 || c == 0xFEFF)
		return false;
	return !(c >= 0x2000 && c <= 0x200F);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashMovieRenderer", FlashMovieRenderer, Object)

FlashMovieRenderer::FlashMovieRenderer(IDisplayRenderer* displayRenderer)
:	m_displayRenderer(displayRenderer)
{
}

FlashMovieRenderer::~FlashMovieRenderer() = default;

// Applies a colour's own transform first and the parent's to the result, so the own addend is
// scaled by the parent too. An own transform of mul 0.5, add 0.1 under a parent of mul 0.5, add
// 0.2 gives mul 0.25 and add 0.1 * 0.5 + 0.2 = 0.25.
SwfCxTransform FlashMovieRenderer::concatenate(const SwfCxTransform& parent, const SwfCxTransform& own)
{
	SwfCxTransform result;
	result.redMul = own.redMul * parent.redMul;
	result.redAdd = own.redAdd * parent.redMul + parent.redAdd;
	result.greenMul = own.greenMul * parent.greenMul;
	result.greenAdd = own.greenAdd * parent.greenMul + parent.greenAdd;
	result.blueMul = own.blueMul * parent.blueMul;
	result.blueAdd = own.blueAdd * parent.blueMul + parent.blueAdd;
	result.alphaMul = own.alphaMul * parent.alphaMul;
	result.alphaAdd = own.alphaAdd * parent.alphaMul + parent.alphaAdd;
	return result;
}

void FlashMovieRenderer::renderFrame(const FlashMovie* movie, const FlashSpriteInstance* root)
{
	if (!m_displayRenderer || !movie || !root)
		return;
	// The bounds and the reported flags hold for one frame: each kind of warning can appear once
	// per frame, not once per renderer.
	m_masksDrawing.clear();
	m_drawsLeft = MaxDrawCount;
	m_maskDepth = 0;
	m_drawLimitReported = false;
	m_nesting = 0;
	m_nestingReported = false;
	m_maskCycleReported = false;
	m_maskDepthReported = false;

	// Kept only while the frame is drawn, for warnDrawnInPart to pass to scriptWarning.
	m_context = root->getContext();

	m_displayRenderer->begin(movie, root->getDisplayList().getBackgroundColor());
	// The root's own matrix is not applied; its colour transform is.
	if (root->isVisible())
		renderSprite(movie, root, Matrix33::identity(), root->getColorTransform(), true);
	m_displayRenderer->end();
	m_context = nullptr;
}

// Here parentMatrix and parentCxform already include the sprite's own transforms, except for the
// root's matrix; the layers are drawn directly under them. With forced set the visibility test is
// left out: masks shape what they clip even when hidden, and renderFrame has tested the root
// itself.
void FlashMovieRenderer::renderSprite(const FlashMovie* movie, const FlashSpriteInstance* sprite, const Matrix33& parentMatrix,
	const SwfCxTransform& parentCxform, bool forced)
{
	if (!forced && !sprite->isVisible())
		return;
	// Tested before the count goes up, so this early return leaves m_nesting balanced. Masks are
	// drawn through here as well and count as levels.
	if (m_nesting >= MaxNesting)
	{
		warnDrawnInPart(m_nestingReported, L"Movie frame drawn in part; clips nest deeper than " + std::to_wstring(MaxNesting) + L" levels");
		return;
	}
	++m_nesting;

	// No script runs while a frame is drawn, so the layers stay as they are.
	const FlashDisplayList::LayerMap& layers = sprite->getDisplayList().getLayers();
	// Goes through the layers by ascending depth, which the clip ranges below rely on. The
	// iterator is advanced inside the branches because a clipping layer uses up its whole range at
	// once.
	for (auto it = layers.begin(); it != layers.end();)
	{
		const FlashDisplayList::Layer& layer = it->second;
		if (!layer.instance)
		{
			++it;
			continue;
		}
		if (layer.clipDepth == 0)
		{
			renderCharacter(movie, layer.instance, parentMatrix, parentCxform);
			++it;
			continue;
		}

		// Too deep a nesting draws what the layer clips without the mask.
		const bool masked = admitMask();
		if (masked)
		{
			// Raised before the mask is drawn, so masks met inside the mask itself count as nested
			// too.
			++m_maskDepth;
			m_displayRenderer->beginMask(true);
			renderCharacter(movie, layer.instance, parentMatrix, parentCxform);
			m_displayRenderer->endMask();
		}

		// The range ends with the clip depth, inclusive: a mask at depth 3 with clip depth 7 clips
		// the layers at 4 to 7, and the outer walk goes on at the first layer beyond 7.
		auto clipped = std::next(it);
		for (; clipped != layers.end() && clipped->first <= layer.clipDepth; ++clipped)
		{
			if (clipped->second.instance)
				renderCharacter(movie, clipped->second.instance, parentMatrix, parentCxform);
		}

		// The mask is taken off by drawing the same character again with the same matrix, so it
		// must match what was put on. A clipping layer therefore costs at least two draws of the
		// frame's budget.
		if (masked)
		{
			m_displayRenderer->beginMask(false);
			renderCharacter(movie, layer.instance, parentMatrix, parentCxform);
			m_displayRenderer->endMask();
			--m_maskDepth;
		}
		it = clipped;
	}
	--m_nesting;
}

void FlashMovieRenderer::renderCharacter(const FlashMovie* movie, const FlashCharacterInstance* instance, const Matrix33& parentMatrix,
	const SwfCxTransform& parentCxform)
{
	// One budget for the whole frame, spent by each character reached, whether or not it puts
	// anything on the screen. It bounds the breadth of the walk as the nesting limit bounds its
	// depth.
	if (m_drawsLeft == 0)
	{
		warnDrawnInPart(m_drawLimitReported, L"Movie frame drawn in part; more than " + std::to_wstring(MaxDrawCount) + L" instances");
		return;
	}
	--m_drawsLeft;

	const SwfCxTransform cxform = concatenate(parentCxform, instance->getColorTransform());
	const Matrix33 matrix = parentMatrix * instance->getTransform();
	// The sum is the alpha a fully opaque colour ends up with: mul 1 with add -1 gives 0. The
	// character is then skipped with everything below it.
	if (cxform.alphaMul + cxform.alphaAdd <= 1e-6f)
		return;

	if (const FlashShapeInstance* shape = checkedCast<FlashShapeInstance>(instance))
	{
		if (shape->getShape())
			m_displayRenderer->renderShape(movie, matrix, shape->getShape(), cxform);
	}
	else if (const FlashMorphShapeInstance* morph = checkedCast<FlashMorphShapeInstance>(instance))
	{
		if (morph->getMorphShape())
			m_displayRenderer->renderMorphShape(movie, matrix, morph->getMorphShape(), cxform);
	}
	else if (const FlashTextInstance* text = checkedCast<FlashTextInstance>(instance))
		renderStaticText(movie, text, matrix, cxform);
	else if (const FlashEditInstance* edit = checkedCast<FlashEditInstance>(instance))
		renderEditText(movie, edit, matrix, cxform);
	else if (const FlashButtonInstance* button = checkedCast<FlashButtonInstance>(instance))
	{
		// The layers of the current state, each through its own matrix; their colour transforms are not applied.
		for (const FlashButton::ButtonLayer& layer : button->getButton()->getButtonLayers())
		{
			// The layer's state is a set of bits, so one layer can appear in several button
			// states.
			const FlashCharacterInstance* character = (layer.state & button->getState()) ? button->getCharacterInstance(layer.characterId) : nullptr;
			if (character)
				renderCharacter(movie, character, matrix * layer.placeMatrix, cxform);
		}
	}
	else if (const FlashSpriteInstance* sprite = checkedCast<FlashSpriteInstance>(instance))
	{
		const FlashSpriteInstance* mask = sprite->getMask();
		// A mask already being drawn further out (through a cycle of masks) is not drawn inside itself.
		if (mask && std::find(m_masksDrawing.begin(), m_masksDrawing.end(), mask) != m_masksDrawing.end())
		{
			warnOnce(m_maskCycleReported, L"Movie clip mask skipped; it would be drawn inside itself");
			mask = nullptr;
		}
		if (mask && !admitMask())
			mask = nullptr;
		if (mask)
		{
			++m_maskDepth;
			// The mask is placed in the space of the sprite's parent, not under the sprite's own
			// matrix, so moving the sprite does not move its mask.
			renderMask(movie, mask, parentMatrix, true);
		}
		renderSprite(movie, sprite, matrix, cxform, false);
		if (mask)
		{
			renderMask(movie, mask, parentMatrix, false);
			--m_maskDepth;
		}
	}
}

// Only tests the depth; a caller that gets true must raise m_maskDepth and lower it again after
// removing the mask. Clipping layers and movie clip masks share the count.
bool FlashMovieRenderer::admitMask()
{
	if (m_maskDepth < MaxMaskDepth)
		return true;
	warnOnce(m_maskDepthReported, L"Movie clip mask skipped; masks nest deeper than " + std::to_wstring(MaxMaskDepth));
	return false;
}

// The flag is the caller's member, set on the first report and cleared by renderFrame.
void FlashMovieRenderer::warnOnce(bool& reported, const std::wstring& line)
{
	if (!reported)
		log::warning << line << Endl;
	reported = true;
}

void FlashMovieRenderer::warnDrawnInPart(bool& reported, const std::wstring& line)
{
	if (!reported)
		scriptWarning(m_context, line);
	reported = true;
}

// Called in pairs, with increment true before the masked sprite and false after it. The mask stays
// on m_masksDrawing only while its own content is drawn, which is how renderCharacter notices a
// cycle.
void FlashMovieRenderer::renderMask(const FlashMovie* movie, const FlashSpriteInstance* mask, const Matrix33& parentMatrix, bool increment)
{
	m_masksDrawing.push_back(mask);
	m_displayRenderer->beginMask(increment);
	renderSprite(movie, mask, parentMatrix * mask->getTransform(), mask->getColorTransform(), true);
	m_displayRenderer->endMask();
	m_masksDrawing.pop_back();
}

void FlashMovieRenderer::renderStaticText(const FlashMovie* movie, const FlashTextInstance* instance, const Matrix33& matrix,
	const SwfCxTransform& cxform)
{
	const FlashText* text = instance->getText();
	if (!text)
		return;
	const Matrix33 textMatrix = matrix * text->getTextMatrix();
	for (const TextGlyph& glyph : text->getGlyphs())
	{
		const FlashFont* font = movie->getFont(glyph.fontId);
		const FlashShape* shape = font ? font->getShape(glyph.glyphIndex) : nullptr;
		if (!shape)
			continue;
		const SwfRect* bounds = font->getBounds(glyph.glyphIndex);
		const float ox = bounds ? bounds->xmin : 0.0f;
		const float oy = bounds ? bounds->ymin : 0.0f;
		// Fonts in twips coordinates get a scale 20 times larger than the others: a height of 240
		// gives 0.24 for them and 0.012 otherwise.
		const float scale = float(glyph.height) * (font->getCoordinateType() != FlashFont::CtTwips ? 0.00005f : 0.001f);
		const Matrix33 glyphMatrix(scale, 0.0f, float(glyph.x) - ox, 0.0f, scale, float(glyph.y) - oy, 0.0f, 0.0f, 1.0f);
		m_displayRenderer->renderGlyph(movie, textMatrix * glyphMatrix, shape, glyph.color, cxform);
	}
}

// Lays out each line word by word: measures the words, gathers as many as fit into a row, shifts
// the row for its alignment, then draws it glyph by glyph. Measuring and drawing use the same
// advanceOf, so kerning counts alike in both.
void FlashMovieRenderer::renderEditText(const FlashMovie* movie, const FlashEdit* edit, const std::vector<std::wstring>& lines,
	const Matrix33& matrix, const SwfCxTransform& cxform)
{
	const FlashFont* font = movie && edit ? movie->getFont(edit->getFontId()) : nullptr;
	if (!font)
		return;
	const float height = float(edit->getFontHeight());
	const float scale = height * (font->getCoordinateType() != FlashFont::CtTwips ? 0.00005f : 0.001f);
	const SwfRect& box = edit->getTextBounds();
	const float boxWidth = box.xmax - box.xmin;

	// Advance of a character followed by another (0: none) in twips, kerning and the 640 units of spacing included.
	auto advanceOf = [font, scale](wchar_t c, wchar_t next) {
		// With an advance of 1000, a kerning adjustment of -40 and a scale of 0.24, the pen moves
		// (1000 - 640 - 40) * 0.24 = 76.8.
		int32_t units = font->getAdvance(font->lookupIndex(uint16_t(c))) - 640;
		if (next != 0)
		{
			if (const KerningRecord* kerning = font->lookupKerningRecord(uint16_t(c), uint16_t(next)))
				units += kerning->adjustment;
		}
		return float(units) * scale;
	};
	auto wordWidth = [&advanceOf](const std::wstring& word) {
		float width = 0.0f;
		for (size_t i = 0; i < word.size(); ++i)
			width += advanceOf(word[i], i + 1 < word.size() ? word[i + 1] : 0);
		return width;
	};
	const float space = float(font->getAdvance(font->lookupIndex(32))) * scale;

	float y = height - 160.0f;
	std::vector<std::wstring> words;
	std::vector<float> widths;
	for (const std::wstring& line : lines)
	{
		words.clear();
		split(line, L" \t", words);
		widths.clear();
		for (const std::wstring& word : words)
			widths.push_back(wordWidth(word));

		for (size_t first = 0; first < words.size();)
		{
			// The first word always takes the line; the others while they fit, or always without word wrap.
			size_t last = first + 1;
			// The width must stay strictly below the box: in a box of 1000 with 600 taken, a space
			// of 50 and a word of 350 come to exactly 1000, and the word goes to the next row.
			// Taking the first word unconditionally keeps the loop advancing when a word is wider
			// than the box.
			float taken = widths[first];
			while (last < words.size() && (!edit->wordWrap() || space + widths[last] + taken < boxWidth))
				taken += space + widths[last++];

			// For a box of 1000 and a row of 700, right alignment starts at 300 and centring at
			// 150; other alignments start at 0.
			float x = 0.0f;
			if (edit->getAlign() == FlashEdit::AnRight)
				x = boxWidth - taken;
			else if (edit->getAlign() == FlashEdit::AnCenter)
				x = (boxWidth - taken) * 0.5f;

			for (size_t w = first; w < last; ++w)
			{
				const std::wstring& word = words[w];
				for (size_t i = 0; i < word.size(); ++i)
				{
					const wchar_t c = word[i];
					const float advance = advanceOf(c, i + 1 < word.size() ? word[i + 1] : 0);
					if (!isGraphic(c))
					{
						x += advance;
						continue;
					}
					const FlashShape* shape = font->getShape(font->lookupIndex(uint16_t(c)));
					if (!shape)
						continue;
					const Matrix33 glyphMatrix(scale, 0.0f, x, 0.0f, scale, y, 0.0f, 0.0f, 1.0f);
					m_displayRenderer->renderGlyph(movie, matrix * glyphMatrix, shape, edit->getTextColor(), cxform);
					x += advance;
				}
				x += space;
			}
			// Rows are one font height apart, whether they come from wrapping or from a new line
			// of the text.
			y += height;
			first = last;
		}
	}
}

void FlashMovieRenderer::renderEditText(const FlashMovie* movie, const FlashEditInstance* instance, const Matrix33& matrix,
	const SwfCxTransform& cxform)
{
	std::vector<std::wstring> lines;
	instance->getTextLines(lines);
	renderEditText(movie, instance->getEdit(), lines, matrix, cxform);
}

}
