#include "Flash/FlashMovieRenderer.h"

#include <algorithm>
#include "Core/Log/Log.h"
#include "Flash/FlashEditInstance.h"
#include "Flash/FlashButtonInstance.h"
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

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashMovieRenderer", FlashMovieRenderer, Object)

FlashMovieRenderer::FlashMovieRenderer(IDisplayRenderer* displayRenderer)
:	m_displayRenderer(displayRenderer)
{
}

FlashMovieRenderer::~FlashMovieRenderer() = default;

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
	m_masksDrawing.clear();
	m_drawsLeft = MaxDrawCount;
	m_drawLimitReported = false;

	m_displayRenderer->begin(movie, root->getDisplayList().getBackgroundColor());
	// The root's own matrix is not applied; its colour transform is.
	if (root->isVisible())
		renderSprite(movie, root, Matrix33::identity(), root->getColorTransform(), true);
	m_displayRenderer->end();
}

void FlashMovieRenderer::renderSprite(const FlashMovie* movie, const FlashSpriteInstance* sprite, const Matrix33& parentMatrix,
	const SwfCxTransform& parentCxform, bool forced)
{
	if (!forced && !sprite->isVisible())
		return;

	// No script runs while a frame is drawn, so the layers stay as they are.
	const FlashDisplayList::LayerMap& layers = sprite->getDisplayList().getLayers();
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

		m_displayRenderer->beginMask(true);
		renderCharacter(movie, layer.instance, parentMatrix, parentCxform);
		m_displayRenderer->endMask();

		auto clipped = std::next(it);
		for (; clipped != layers.end() && clipped->first <= layer.clipDepth; ++clipped)
		{
			if (clipped->second.instance)
				renderCharacter(movie, clipped->second.instance, parentMatrix, parentCxform);
		}

		m_displayRenderer->beginMask(false);
		renderCharacter(movie, layer.instance, parentMatrix, parentCxform);
		m_displayRenderer->endMask();
		it = clipped;
	}
}

void FlashMovieRenderer::renderCharacter(const FlashMovie* movie, const FlashCharacterInstance* instance, const Matrix33& parentMatrix,
	const SwfCxTransform& parentCxform)
{
	if (m_drawsLeft == 0)
	{
		if (!m_drawLimitReported)
			log::warning << L"Movie frame drawn in part; more than " << int32_t(MaxDrawCount) << L" instances" << Endl;
		m_drawLimitReported = true;
		return;
	}
	--m_drawsLeft;

	const SwfCxTransform cxform = concatenate(parentCxform, instance->getColorTransform());
	const Matrix33 matrix = parentMatrix * instance->getTransform();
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
			const FlashCharacterInstance* character = (layer.state & button->getState()) ? button->getCharacterInstance(layer.characterId) : nullptr;
			if (character)
				renderCharacter(movie, character, matrix * layer.placeMatrix, cxform);
		}
	}
	else if (const FlashSpriteInstance* sprite = checkedCast<FlashSpriteInstance>(instance))
	{
		const FlashSpriteInstance* mask = sprite->getMask();
		// A mask already being drawn further out (a clip masked by one of its ancestors) is not drawn inside itself.
		if (mask && std::find(m_masksDrawing.begin(), m_masksDrawing.end(), mask) != m_masksDrawing.end())
			mask = nullptr;
		if (mask)
			renderMask(movie, mask, parentMatrix, true);
		renderSprite(movie, sprite, matrix, cxform, false);
		if (mask)
			renderMask(movie, mask, parentMatrix, false);
	}
}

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
		const float scale = float(glyph.height) * (font->getCoordinateType() != FlashFont::CtTwips ? 0.00005f : 0.001f);
		const Matrix33 glyphMatrix(scale, 0.0f, float(glyph.x) - ox, 0.0f, scale, float(glyph.y) - oy, 0.0f, 0.0f, 1.0f);
		m_displayRenderer->renderGlyph(movie, textMatrix * glyphMatrix, shape, glyph.color, cxform);
	}
}

}
