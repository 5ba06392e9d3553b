#pragma once

#include <cstdint>
#include "Flash/IDisplayRenderer.h"

namespace korvane::bench
{

//! Draws nothing, counting the shapes: the player's and the movie renderer's own cost is what is measured.
class NoDisplayRenderer : public flash::IDisplayRenderer
{
public:
	void begin(const flash::FlashMovie*, const flash::SwfColor&) override {}
	void beginMask(bool) override {}
	void endMask() override {}
	void renderShape(const flash::FlashMovie*, const Matrix33&, const flash::FlashShape*, const flash::SwfCxTransform&) override { ++shapes; }
	void renderMorphShape(const flash::FlashMovie*, const Matrix33&, const flash::FlashMorphShape*, const flash::SwfCxTransform&) override {}
	void renderGlyph(const flash::FlashMovie*, const Matrix33&, const flash::FlashShape*, const flash::SwfColor&, const flash::SwfCxTransform&) override {}
	void end() override {}

	int64_t shapes = 0;
};

}
