#pragma once

#include "Core/Math/Matrix33.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

class FlashMorphShape;
class FlashMovie;
class FlashShape;

/*! What the movie renderer draws through: one begin … end bracket per frame, and in it shapes,
 * morph shapes and glyphs with their composed matrix (movie twips, parent × child) and colour
 * transform, and mask passes. Every mask is drawn twice around the content it clips, first
 * adding (beginMask(true)) and then taking it away (beginMask(false)); beginMask and endMask come
 * in pairs. Characters and movies are passed by identity, so an implementation may key caches on
 * them. All calls come from the thread that builds the frame.
 */
class IDisplayRenderer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Starts a frame of the movie; its frame bounds give the coordinate space, the colour is the root clip's background.
	virtual void begin(const FlashMovie* movie, const SwfColor& backgroundColor) = 0;

	//! The following draws write the mask (increment: add it; false: take it away) instead of colour.
	virtual void beginMask(bool increment) = 0;

	virtual void endMask() = 0;

	virtual void renderShape(const FlashMovie* movie, const Matrix33& transform, const FlashShape* shape, const SwfCxTransform& cxform) = 0;

	//! The morph ratio is not passed: the start shape is drawn.
	virtual void renderMorphShape(const FlashMovie* movie, const Matrix33& transform, const FlashMorphShape* shape, const SwfCxTransform& cxform) = 0;

	//! One glyph of a text (a glyph shape of a font) in a flat colour.
	virtual void renderGlyph(const FlashMovie* movie, const Matrix33& transform, const FlashShape* glyphShape, const SwfColor& color,
		const SwfCxTransform& cxform) = 0;

	virtual void end() = 0;
};

}
