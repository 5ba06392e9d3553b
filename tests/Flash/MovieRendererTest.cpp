#include <gtest/gtest.h>

#include "Flash/FlashFont.h"
#include "Flash/FlashMovieRenderer.h"
#include "Flash/FlashText.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

using Outline = std::vector<std::string>;

std::vector<Bytes> withShapes(std::vector<Bytes> tags)
{
	std::vector<Bytes> all;
	for (uint16_t id = 1; id <= 4; ++id)
		all.push_back(rectangleShape(id, 0, 0, 100, 100, { 200, 0, 0, 255 }));
	all.insert(all.end(), tags.begin(), tags.end());
	return all;
}

Bytes placeShape(uint16_t depth, uint16_t id, uint16_t clipDepth = 0, const std::string& name = "")
{
	PlaceTag p;
	p.depth = depth;
	p.characterId = id;
	if (clipDepth)
		p.clipDepth = clipDepth;
	if (!name.empty())
		p.name = name;
	return placeObject(p);
}

//! Plays one frame of the movie and draws it.
Outline drawnOutline(PlayedMovie& played)
{
	played.step();
	played.player->renderFrame();
	return played.renderer->outline();
}

void expectMatrix(const Matrix33& actual, const Matrix33& expected)
{
	for (int i = 0; i < 9; ++i)
		EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "element " << i;
}

}

// A shape inside a clip: matrices compose parent × child and colour transforms per channel,
// each instance's own applied once.
TEST(MovieRendererTest, TransformsAreInheritedDownTheTree)
{
	PlaceTag inner;
	inner.depth = 1;
	inner.characterId = 1;
	inner.matrix = Matrix{ 0x20000, 0x20000, 0, 0, 100, 50 };
	CxForm half;
	half.hasMult = true;
	half.mult[0] = 128;
	inner.cxform = half;

	PlaceTag clip;
	clip.depth = 1;
	clip.characterId = 20;
	clip.matrix = Matrix{ 0x8000, 0x8000, 0, 0, 1000, 2000 };
	CxForm faded;
	faded.hasMult = true;
	faded.hasAdd = true;
	faded.mult[3] = 128;
	faded.add[0] = 64;
	clip.cxform = faded;
	clip.name = "c";

	PlayedMovie played(movieOfFrames(withShapes({ defineSprite(20, 1, { placeObject(inner), showFrame() }), placeObject(clip), showFrame() }), 1));
	EXPECT_EQ(drawnOutline(played), (Outline{ "begin", "shape 1", "end" }));
	const DrawCall shape = played.renderer->shapes().at(0);
	expectMatrix(shape.transform, Matrix33(1.0f, 0.0f, 1050.0f, 0.0f, 1.0f, 2025.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_FLOAT_EQ(shape.cxform.redMul, 0.5f);
	EXPECT_FLOAT_EQ(shape.cxform.redAdd, 0.25f);
	EXPECT_FLOAT_EQ(shape.cxform.greenMul, 1.0f);
	EXPECT_FLOAT_EQ(shape.cxform.alphaMul, 0.5f);
	EXPECT_FLOAT_EQ(shape.cxform.alphaAdd, 0.0f);

	// A new placement of the clip reaches the drawing.
	FlashSpriteInstance* instance = played.clip({ L"c" });
	ASSERT_TRUE(instance);
	instance->setTransform(Matrix33(1.0f, 0.0f, 200.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f));
	played.player->renderFrame();
	expectMatrix(played.renderer->shapes().at(0).transform, Matrix33(2.0f, 0.0f, 300.0f, 0.0f, 2.0f, 50.0f, 0.0f, 0.0f, 1.0f));
}

TEST(MovieRendererTest, ClipLayersMaskTheLayersUpToTheirDepth)
{
	PlayedMovie layered(movieOfFrames(withShapes({ placeShape(5, 1, 8), placeShape(6, 2), placeShape(8, 3), placeShape(9, 4), showFrame() }), 1));
	EXPECT_EQ(drawnOutline(layered), (Outline{ "begin", "mask+", "shape 1", "endmask", "shape 2", "shape 3", "mask-", "shape 1", "endmask",
		"shape 4", "end" }));

	// A clip depth below every following layer still gives both passes, with nothing between.
	PlayedMovie empty(movieOfFrames(withShapes({ placeShape(5, 1, 5), placeShape(6, 2), showFrame() }), 1));
	EXPECT_EQ(drawnOutline(empty), (Outline{ "begin", "mask+", "shape 1", "endmask", "mask-", "shape 1", "endmask", "shape 2", "end" }));
}

TEST(MovieRendererTest, ClipMasksHiddenClipsAndTransparentClips)
{
	// Clips a (shape 1) and m (shape 2); a.setMask(m).
	Asm mask;
	mask.push({ Asm::str("m") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("a") }).op(op::GetVariable)
		.push({ Asm::str("setMask") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("m") }).op(op::GetVariable).push({ Asm::str("_visible") }).op(op::GetMember).op(op::Trace);
	const std::vector<Bytes> clips = { defineSprite(20, 1, { placeShape(1, 1), showFrame() }), defineSprite(21, 1, { placeShape(1, 2), showFrame() }) };
	std::vector<Bytes> tags = clips;
	tags.insert(tags.end(), { placeShape(1, 20, 0, "a"), placeShape(2, 21, 0, "m"), doActions(mask), showFrame() });
	PlayedMovie masked(movieOfFrames(withShapes(tags), 1));
	EXPECT_EQ(drawnOutline(masked), (Outline{ "begin", "mask+", "shape 2", "endmask", "shape 1", "mask-", "shape 2", "endmask", "end" }));
	EXPECT_EQ(masked.traces, Lines{ L"false" });

	// Clearing the mask shows m as itself again.
	masked.clip({ L"a" })->setMask(nullptr);
	masked.player->renderFrame();
	EXPECT_EQ(masked.renderer->outline(), (Outline{ "begin", "shape 1", "shape 2", "end" }));

	// A hidden root draws nothing; nor does a clip whose alpha is 0, with its children.
	Asm hide;
	hide.push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::str("_alpha"), Asm::num(0) }).op(op::SetMember);
	std::vector<Bytes> transparentTags = clips;
	transparentTags.insert(transparentTags.end(), { placeShape(1, 20, 0, "a"), placeShape(2, 21, 0, "m"), doActions(hide), showFrame() });
	PlayedMovie transparent(movieOfFrames(withShapes(transparentTags), 1));
	EXPECT_EQ(drawnOutline(transparent), (Outline{ "begin", "shape 2", "end" }));
	transparent.root()->setVisible(false);
	transparent.player->renderFrame();
	EXPECT_EQ(transparent.renderer->outline(), (Outline{ "begin", "end" }));
}

// A mask that contains a clip it masks is not drawn inside itself: k masks x and also a, which
// lies inside k; drawing x's mask draws a, whose mask k is not drawn again.
TEST(MovieRendererTest, AMaskHoldingAClipItMasksIsNotDrawnInsideItself)
{
	Asm masks;
	masks.push({ Asm::str("k") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("k") }).op(op::GetVariable)
		.push({ Asm::str("a") }).op(op::GetMember).push({ Asm::str("setMask") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("k") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("x") }).op(op::GetVariable)
		.push({ Asm::str("setMask") }).op(op::CallMethod).op(op::Pop);
	PlayedMovie played(movieOfFrames(withShapes({
		defineSprite(20, 1, { placeShape(1, 1), showFrame() }),
		defineSprite(21, 1, { placeShape(1, 20, 0, "a"), placeShape(2, 20, 0, "b"), showFrame() }),
		placeShape(1, 21, 0, "k"), placeShape(2, 20, 0, "x"), doActions(masks), showFrame() }), 1));
	EXPECT_EQ(drawnOutline(played), (Outline{ "begin", "mask+", "shape 1", "shape 1", "endmask", "shape 1", "mask-", "shape 1", "shape 1",
		"endmask", "end" }));
}

// Static text: each glyph at its position under the text matrix, scaled by its height, moved by its bounds' minimum corner.
TEST(MovieRendererTest, StaticTextIsLaidOutInGlyphs)
{
	SwfShape empty{ 0, nullptr };
	Ref<FlashFont> font = new FlashFont();
	AlignedArray<SwfRect> bounds;
	bounds.push_back(SwfRect{ 0, 0, 0, 0 });
	bounds.push_back(SwfRect{ 10, -100, 0, 0 });
	ASSERT_TRUE(font->create({ &empty, &empty }, 0, 0, 0, AlignedArray<int16_t>(), bounds, AlignedArray<KerningRecord>(),
		AlignedArray<uint16_t>(), FlashFont::CtTwips));

	SwfTextRecord style{};
	style.isStyle = true;
	style.style.hasFont = style.style.hasColor = style.style.hasXOffset = style.style.hasYOffset = true;
	style.style.fontId = 1;
	style.style.color = SwfColor{ 1, 2, 3, 255 };
	style.style.xOffset = 100;
	style.style.yOffset = 200;
	style.style.textHeight = 240;
	SwfGlyphEntry entries[] = { { 1, 300 }, { 0, 50 }, { 5, 10 } };
	SwfTextRecord glyphs{};
	glyphs.glyph.glyphCount = 3;
	glyphs.glyph.glyphEntries = entries;
	SwfTextRecord otherFont = style;
	otherFont.style.fontId = 9;
	Ref<FlashText> text = new FlashText(3, SwfRect{}, Matrix33(1, 0, 5, 0, 1, 6, 0, 0, 1));
	ASSERT_TRUE(text->create({ &style, &glyphs, &otherFont, &glyphs }));

	Ref<FlashSprite> root = new FlashSprite(0, 30);
	Ref<FlashFrame> frame = new FlashFrame();
	FlashFrame::PlaceObject place;
	place.flags = FlashFrame::PlaceObject::PfHasCharacter | FlashFrame::PlaceObject::PfHasMatrix;
	place.depth = 1;
	place.characterId = 3;
	place.matrix = Matrix33(1, 0, 1000, 0, 1, 0, 0, 0, 1);
	frame->placeObject(place);
	root->addFrame(frame);
	Ref<FlashMovie> movie = new FlashMovie(SwfRect{ 0, 0, 1000, 1000 }, root);
	movie->defineFont(1, font);
	movie->defineCharacter(3, text);

	Ref<RecordingDisplayRenderer> renderer = new RecordingDisplayRenderer();
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->create(movie);
	player->renderFrame();
	const std::vector<DrawCall> drawn = renderer->shapes();
	// The glyph index beyond the font and the font the movie lacks draw nothing.
	ASSERT_EQ(drawn.size(), 2u);
	expectMatrix(drawn[0].transform, Matrix33(0.24f, 0.0f, 1095.0f, 0.0f, 0.24f, 306.0f, 0.0f, 0.0f, 1.0f));
	expectMatrix(drawn[1].transform, Matrix33(0.24f, 0.0f, 1405.0f, 0.0f, 0.24f, 206.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(drawn[0].color, (SwfColor{ 1, 2, 3, 255 }));
	player->destroy();
}
