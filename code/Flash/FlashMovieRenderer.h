#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Matrix33.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

class FlashCharacterInstance;
class FlashMovie;
class FlashSpriteInstance;
class FlashTextInstance;
class IDisplayRenderer;

/*! Turns the current state of a playing movie into calls on a display renderer: it walks the
 * root clip's display lists back to front, composes matrices (parent × child) and colour
 * transforms down the tree, applying each instance's own exactly once, draws clip layers and clip
 * masks as mask passes around what they clip, and lays static text out into glyphs. It keeps no
 * state between frames besides its display renderer.
 *
 * Instances whose composed alpha (multiplier plus addend) is at most 1e-6 are skipped with their
 * subtree. A mask that would be drawn inside itself is skipped, and a frame draws at most
 * MaxDrawCount instances, so no movie makes a frame endless.
 *
 * Edit texts and buttons draw nothing here yet: their instances come with those classes.
 */
class FlashMovieRenderer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t MaxDrawCount = 131072;

	explicit FlashMovieRenderer(IDisplayRenderer* displayRenderer);

	~FlashMovieRenderer() override;

	IDisplayRenderer* getDisplayRenderer() const { return m_displayRenderer; }

	//! One begin … end bracket with the root's display list drawn in it unless the root is hidden.
	void renderFrame(const FlashMovie* movie, const FlashSpriteInstance* root);

	//! Per channel: multiplier = own × parent multiplier, addend = own addend × parent multiplier + parent addend.
	static SwfCxTransform concatenate(const SwfCxTransform& parent, const SwfCxTransform& own);

private:
	// The display list of a clip under the parent's composed matrix and colour transform.
	void renderSprite(const FlashMovie* movie, const FlashSpriteInstance* sprite, const Matrix33& parentMatrix,
		const SwfCxTransform& parentCxform, bool forced);

	// One instance of any kind, its own matrix and colour transform applied here.
	void renderCharacter(const FlashMovie* movie, const FlashCharacterInstance* instance, const Matrix33& parentMatrix,
		const SwfCxTransform& parentCxform);

	// A clip's mask pass: the mask sprite under its own matrix, adding or taking away.
	void renderMask(const FlashMovie* movie, const FlashSpriteInstance* mask, const Matrix33& parentMatrix, bool increment);

	void renderStaticText(const FlashMovie* movie, const FlashTextInstance* text, const Matrix33& matrix, const SwfCxTransform& cxform);

	Ref<IDisplayRenderer> m_displayRenderer;
	std::vector<const FlashSpriteInstance*> m_masksDrawing;
	uint32_t m_drawsLeft = 0;
	bool m_drawLimitReported = false;
};

}
