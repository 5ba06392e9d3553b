#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Math/Matrix33.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

class ActionContext;
class FlashCharacterInstance;
class FlashEditInstance;
class FlashEdit;
class FlashMovie;
class FlashSpriteInstance;
class FlashTextInstance;
class IDisplayRenderer;

/*! Turns the current state of a playing movie into calls on a display renderer: it walks the
 * root clip's display lists back to front, composes matrices (parent × child) and colour
 * transforms down the tree, applying each instance's own exactly once, draws clip layers and clip
 * masks as mask passes around what they clip, and lays static and edit text out into glyphs. It
 * keeps no state between frames besides its display renderer.
 *
 * Instances whose composed alpha (multiplier plus addend) is at most 1e-6 are skipped with their
 * subtree. A mask that would be drawn inside itself, or that would nest deeper than
 * MaxMaskDepth masks, is skipped (what it clips is drawn without it) with one warning per frame,
 * a frame draws at most MaxDrawCount instances and clips nested at most MaxNesting deep (a frame
 * that has more is drawn in part, with one warning per movie), so no movie makes a frame endless or its walk
 * unbounded.
 *
 * Buttons draw the layers of their current state. Edit texts are laid out by renderEditText from a
 * copy of their lines.
 */
class FlashMovieRenderer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t MaxDrawCount = 131072;

	//! Masks in force at once (clip layers and clip masks); the stencil keeps no more apart.
	static constexpr int32_t MaxMaskDepth = 16;

	/*! Clips drawn inside one another: a movie's tree is no deeper than FlashSprite allows, and a
	 * mask's clips may be drawn inside it once more; deeper ones are not drawn.
	 */
	static constexpr int32_t MaxNesting = 128;

	explicit FlashMovieRenderer(IDisplayRenderer* displayRenderer);

	~FlashMovieRenderer() override;

	IDisplayRenderer* getDisplayRenderer() const { return m_displayRenderer; }

	//! One begin … end bracket with the root's display list drawn in it unless the root is hidden.
	void renderFrame(const FlashMovie* movie, const FlashSpriteInstance* root);

	/*! Lays out the lines of an edit text of the character into glyphs under the matrix and
	 * colour transform (the instance's own already composed in): words split at blanks and tabs,
	 * wrapped to the box when the character wraps, each display line aligned left, right or
	 * centred, one font height below the last. Draws nothing when the movie lacks the font.
	 */
	void renderEditText(const FlashMovie* movie, const FlashEdit* edit, const std::vector<std::wstring>& lines, const Matrix33& matrix,
		const SwfCxTransform& cxform);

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

	// Whether one more mask may come into force; otherwise one warning per frame.
	bool admitMask();

	// One warning line per frame and reason.
	void warnOnce(bool& reported, const std::wstring& line);

	// A frame drawn in part: the line once per movie, through the movie's warnings.
	void warnDrawnInPart(bool& reported, const std::wstring& line);

	void renderStaticText(const FlashMovie* movie, const FlashTextInstance* text, const Matrix33& matrix, const SwfCxTransform& cxform);

	// A playing edit text: its lines as they are now, laid out as above.
	void renderEditText(const FlashMovie* movie, const FlashEditInstance* edit, const Matrix33& matrix, const SwfCxTransform& cxform);

	Ref<IDisplayRenderer> m_displayRenderer;
	// The context of the root being drawn, for warnings; only while a frame is drawn.
	ActionContext* m_context = nullptr;
	std::vector<const FlashSpriteInstance*> m_masksDrawing;
	uint32_t m_drawsLeft = 0;
	int32_t m_maskDepth = 0;
	bool m_drawLimitReported = false;
	int32_t m_nesting = 0;
	bool m_nestingReported = false;
	bool m_maskCycleReported = false;
	bool m_maskDepthReported = false;
};

}
