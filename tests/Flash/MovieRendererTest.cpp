#include <gtest/gtest.h>

#include <algorithm>
#include "Flash/FlashEdit.h"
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

size_t countOf(const Outline& outline, const std::string& entry)
{
	return size_t(std::count(outline.begin(), outline.end(), entry));
}

bool anyLineHas(const Lines& lines, const std::wstring& text)
{
	return std::any_of(lines.begin(), lines.end(), [&text](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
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

// A mask that would make a cycle is refused with a warning and leaves the mask as it was: the
// clip itself, one of its ancestors, or a clip that it masks directly or through other masks.
TEST(MovieRendererGuardTest, MaskCyclesAreRefused)
{
	PlayedMovie played(movieOfFrames({ rectangleShape(1, 0, 0, 100, 100, { 200, 0, 0, 255 }),
		defineSprite(20, 1, { placeShape(1, 1), showFrame() }),
		defineSprite(21, 1, { placeShape(1, 20, 0, "inner"), showFrame() }),
		placeShape(1, 21, 0, "outer"), placeShape(2, 20, 0, "a"), placeShape(3, 20, 0, "b"), placeShape(4, 20, 0, "c"), showFrame() }, 1));
	played.step();
	FlashSpriteInstance* outer = played.clip({ L"outer" });
	FlashSpriteInstance* inner = played.clip({ L"outer", L"inner" });
	FlashSpriteInstance* a = played.clip({ L"a" });
	FlashSpriteInstance* b = played.clip({ L"b" });
	FlashSpriteInstance* c = played.clip({ L"c" });
	ASSERT_TRUE(outer && inner && a && b && c);

	korvane::test::LogCapture warnings(log::warning);
	EXPECT_FALSE(a->setMask(a));
	EXPECT_FALSE(inner->setMask(outer));
	EXPECT_TRUE(a->setMask(b));
	EXPECT_FALSE(b->setMask(a));
	EXPECT_TRUE(b->setMask(c));
	EXPECT_FALSE(c->setMask(a));
	EXPECT_EQ(warnings.lines().size(), 4u);
	EXPECT_TRUE(anyLineHas(warnings.lines(), L"Movie clip mask refused;"));

	// The refusals changed nothing: a is masked by b, b by c, and only c's mask use shows.
	EXPECT_EQ(a->getMask(), b);
	EXPECT_EQ(b->getMask(), c);
	EXPECT_EQ(c->getMask(), nullptr);
	EXPECT_EQ(inner->getMask(), nullptr);
	EXPECT_TRUE(a->isVisible());
	EXPECT_FALSE(b->isVisible());
	EXPECT_FALSE(c->isVisible());
	// b, hidden as a's mask, still brackets its empty drawing with c's mask passes.
	played.player->renderFrame();
	EXPECT_EQ(played.renderer->outline(), (Outline{ "begin", "shape 1", "mask+", "shape 1", "endmask", "shape 1", "mask-", "shape 1", "endmask",
		"mask+", "shape 1", "endmask", "mask-", "shape 1", "endmask", "end" }));
;
}

// Masks nest at most MaxMaskDepth deep; deeper clip layers draw what they clip without the mask,
// with one warning per frame, and every mask pass still pairs up.
TEST(MovieRendererGuardTest, MaskNestingIsBounded)
{
	// Sprite 20 holds shape 2; sprite k + 1 holds a clip layer of shape 1 over sprite k.
	std::vector<Bytes> tags = { rectangleShape(1, 0, 0, 100, 100, { 200, 0, 0, 255 }), rectangleShape(2, 0, 0, 50, 50, { 0, 200, 0, 255 }),
		defineSprite(20, 1, { placeShape(1, 2), showFrame() }) };
	const uint16_t levels = FlashMovieRenderer::MaxMaskDepth + 4;
	for (uint16_t k = 0; k < levels; ++k)
		tags.push_back(defineSprite(uint16_t(21 + k), 1, { placeShape(1, 1, 2), placeShape(2, uint16_t(20 + k)), showFrame() }));
	tags.push_back(placeShape(1, uint16_t(20 + levels)));
	tags.push_back(showFrame());
	PlayedMovie played(movieOfFrames(tags, 1));
	played.step();

	for (int32_t frame = 0; frame < 2; ++frame)
	{
		korvane::test::LogCapture warnings(log::warning);
		played.player->renderFrame();
		const Outline outline = played.renderer->outline();
		EXPECT_EQ(countOf(outline, "mask+"), size_t(FlashMovieRenderer::MaxMaskDepth));
		EXPECT_EQ(countOf(outline, "mask-"), size_t(FlashMovieRenderer::MaxMaskDepth));
		EXPECT_EQ(countOf(outline, "endmask"), 2u * FlashMovieRenderer::MaxMaskDepth);
		EXPECT_EQ(countOf(outline, "shape 2"), 1u);
		// Mask passes nest: never more open than the limit, and all closed at the end.
		int32_t open = 0, deepest = 0;
		for (const std::string& entry : outline)
		{
			open += entry == "mask+" ? 1 : entry == "mask-" ? -1 : 0;
			deepest = std::max(deepest, open);
		}
		EXPECT_EQ(open, 0);
		EXPECT_EQ(deepest, FlashMovieRenderer::MaxMaskDepth);
		ASSERT_EQ(warnings.lines().size(), 1u) << "frame " << frame;
		EXPECT_NE(warnings.lines()[0].find(L"masks nest deeper than 16"), std::wstring::npos);
	}
}

/*! A root whose one action clones the root into its own display list (CloneSprite with "this" as
 * the source): each copy does the same in its first frame. The copies live one level further down
 * each time, whatever their parent, so the chain stops at the nesting limit with one warning, and
 * the frame is run and drawn with every copy.
 */
TEST(MovieRendererGuardTest, ASpriteThatClonesItselfStopsAtTheNestingLimit)
{
	Asm clone;
	clone.push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("copy"), Asm::num(1) }).op(op::CloneSprite);
	const Bytes swf = file(movieOfFrames({ rectangleShape(1, 0, 0, 100, 100, { 200, 0, 0, 255 }), placeShape(2, 1), doActions(clone),
		showFrame() }, 1));
	PlayedMovie played(swf);
	played.step();
	EXPECT_EQ(played.warnings, (Lines{ L"Unable to place sprite 0; clips nested deeper than 64 levels" }));

	int32_t copies = 0;
	const FlashSpriteInstance* clip = played.root();
	for (;;)
	{
		const auto it = clip->getDisplayList().findByName(L"copy");
		if (it == clip->getDisplayList().getLayers().end())
			break;
		clip = checkedCast<FlashSpriteInstance>(it->second.instance.ptr());
		ASSERT_TRUE(clip);
		++copies;
		EXPECT_EQ(clip->getNestingDepth(), copies);
		EXPECT_EQ(clip->getParent(), nullptr) << "a copy of the root has the root's parent";
	}
	EXPECT_EQ(copies, FlashSprite::MaxInstanceDepth - 1);

	played.player->renderFrame();
	EXPECT_EQ(countOf(played.renderer->outline(), "shape 1"), size_t(FlashSprite::MaxInstanceDepth));
	// Later frames run every copy again and add none; the limit was reported once.
	played.step();
	played.step();
	EXPECT_TRUE(played.warnings.empty());
	EXPECT_EQ(played.player->getContext()->getInstanceCount(), 2 * FlashSprite::MaxInstanceDepth);
}

// Clips nested deeper than the renderer walks (a tree made by hand, past the movie's own bounds)
// are drawn down to MaxNesting levels, with one warning per frame.
TEST(MovieRendererGuardTest, ClipNestingIsBoundedInTheWalk)
{
	Ref<FlashMovie> movie = readMovie(movieOf({ rectangleShape(1, 0, 0, 100, 100, { 200, 0, 0, 255 }) }));
	ASSERT_TRUE(movie);
	Ref<FlashSprite> sprite = new FlashSprite(3, 0);
	Ref<FlashSpriteInstance> root = sprite->createClip(nullptr, nullptr, 0);
	FlashSpriteInstance* level = root;
	const int32_t levels = FlashMovieRenderer::MaxNesting + 72;
	for (int32_t k = 0; k < levels; ++k)
	{
		level->getDisplayList().showObject(1, 1, movie->getCharacter(1)->createInstance(nullptr, nullptr));
		Ref<FlashSpriteInstance> child = sprite->createClip(nullptr, nullptr, 0);
		level->getDisplayList().showObject(2, 3, child);
		level = child;
	}

	Ref<RecordingDisplayRenderer> recorder = new RecordingDisplayRenderer();
	Ref<FlashMovieRenderer> renderer = new FlashMovieRenderer(recorder);
	for (int32_t frame = 0; frame < 2; ++frame)
	{
		korvane::test::LogCapture warnings(log::warning);
		recorder->calls.clear();
		renderer->renderFrame(movie, root);
		EXPECT_EQ(countOf(recorder->outline(), "shape 1"), size_t(FlashMovieRenderer::MaxNesting));
		EXPECT_EQ(recorder->outline().back(), "end");
		EXPECT_EQ(warnings.lines(), (Lines{ L"Movie frame drawn in part; clips nest deeper than 128 levels" }));
	}
	root->destroy();
}

// A movie whose every frame is drawn in part says so once; the later frames are only counted.
TEST(MovieRendererGuardTest, AFrameDrawnInPartIsReportedOncePerMovie)
{
	Ref<FlashMovie> movie = readMovie(movieOf({ rectangleShape(1, 0, 0, 100, 100, { 200, 0, 0, 255 }) }));
	ASSERT_TRUE(movie);
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	Ref<FlashSprite> sprite = new FlashSprite(3, 0);
	Ref<FlashSpriteInstance> root = sprite->createClip(context, nullptr, 0);
	ASSERT_TRUE(root);
	FlashSpriteInstance* level = root;
	for (int32_t k = 0; k < FlashMovieRenderer::MaxNesting + 8; ++k)
	{
		Ref<FlashSpriteInstance> child = sprite->createClip(context, nullptr, 0);
		level->getDisplayList().showObject(2, 3, child);
		level = child;
	}

	Ref<RecordingDisplayRenderer> recorder = new RecordingDisplayRenderer();
	Ref<FlashMovieRenderer> renderer = new FlashMovieRenderer(recorder);
	korvane::test::LogCapture warnings(log::warning);
	for (int32_t frame = 0; frame < 3; ++frame)
		renderer->renderFrame(movie, root);
	EXPECT_EQ(warnings.lines(), (Lines{ L"Movie frame drawn in part; clips nest deeper than 128 levels" }));
	EXPECT_EQ(context->getWarnings().getHeldBack(), 2u);
	root->destroy();
}

namespace
{

// A font of three glyphs for the codes space, 'a' and 'b': advances 1640, 2640 and 1640 in
// twips (1000, 2000 and 1000 once the 640 units of spacing are taken off), and the pair "ab"
// kerned by −100.
class EditLayout : public ::testing::Test
{
protected:
	void SetUp() override
	{
		font = new FlashFont();
		AlignedArray<int16_t> advances;
		for (int16_t advance : { 1640, 2640, 1640 })
			advances.push_back(advance);
		AlignedArray<uint16_t> codes;
		for (uint16_t code : { uint16_t(32), uint16_t('a'), uint16_t('b') })
			codes.push_back(code);
		AlignedArray<KerningRecord> kerning;
		kerning.push_back(KerningRecord{ 'a', 'b', -100 });
		SwfShape empty{ 0, nullptr };
		ASSERT_TRUE(font->create({ &empty, &empty, &empty }, 0, 0, 0, advances, AlignedArray<SwfRect>(), kerning, codes, FlashFont::CtTwips));
		movie = new FlashMovie(SwfRect{ 0, 0, 10000, 10000 }, new FlashSprite(0, 30));
		movie->defineFont(1, font);
		renderer = new RecordingDisplayRenderer();
		movieRenderer = new FlashMovieRenderer(renderer);
	}

	//! (x, y) of each glyph drawn for the lines in a box 5000 twips wide at font height 1000.
	std::vector<std::pair<float, float>> layout(std::vector<std::wstring> lines, int32_t align, bool wordWrap)
	{
		Ref<FlashEdit> edit = new FlashEdit(5, SwfRect{ 0, 0, 5000, 3000 }, 1, 1000, SwfColor{ 9, 8, 7, 255 }, L"", align, 0, 0, wordWrap, false);
		renderer->calls.clear();
		movieRenderer->renderEditText(movie, edit, lines, Matrix33::identity(), SwfCxTransform());
		std::vector<std::pair<float, float>> placed;
		for (const DrawCall& call : renderer->calls)
		{
			EXPECT_EQ(call.kind, DrawCall::Glyph);
			EXPECT_EQ(call.color, (SwfColor{ 9, 8, 7, 255 }));
			EXPECT_FLOAT_EQ(call.transform[0], 1.0f);
			placed.emplace_back(call.transform[2], call.transform[5]);
		}
		return placed;
	}

	Ref<FlashFont> font;
	Ref<FlashMovie> movie;
	Ref<RecordingDisplayRenderer> renderer;
	Ref<FlashMovieRenderer> movieRenderer;
};

using Placed = std::vector<std::pair<float, float>>;

}

// Words "ab" (1900 + 1000 wide) and "ba" (1000 + 2000) with a space of 1640: 7540 in a box of 5000.
TEST_F(EditLayout, WordsWrapAndAlignToTheBox)
{
	// Without word wrap the line stays one display line, past the box.
	EXPECT_EQ(layout({ L"ab ba" }, FlashEdit::AnLeft, false), (Placed{ { 0, 840 }, { 1900, 840 }, { 4540, 840 }, { 5540, 840 } }));
	// With word wrap the second word starts the next display line, one font height down.
	EXPECT_EQ(layout({ L"ab ba" }, FlashEdit::AnLeft, true), (Placed{ { 0, 840 }, { 1900, 840 }, { 0, 1840 }, { 1000, 1840 } }));
	// Right and centred lines start at W − L and (W − L) / 2.
	EXPECT_EQ(layout({ L"ab ba" }, FlashEdit::AnRight, true), (Placed{ { 2100, 840 }, { 4000, 840 }, { 2000, 1840 }, { 3000, 1840 } }));
	EXPECT_EQ(layout({ L"ab ba" }, FlashEdit::AnCenter, true), (Placed{ { 1050, 840 }, { 2950, 840 }, { 1000, 1840 }, { 2000, 1840 } }));
	// A word wider than the box keeps its own line.
	EXPECT_EQ(layout({ L"ababab" }, FlashEdit::AnLeft, true).size(), 6u);
}

TEST_F(EditLayout, EmptyLinesBlanksAndUnknownCodes)
{
	// An empty line, or one of blanks and tabs only, takes no room.
	EXPECT_EQ(layout({ L"ab", L"", L" \t ", L"ba" }, FlashEdit::AnLeft, false), (Placed{ { 0, 840 }, { 1900, 840 }, { 0, 1840 }, { 1000, 1840 } }));
	// A code missing from the table is measured and drawn as glyph 0 (advance 1000 net).
	EXPECT_EQ(layout({ L"zb" }, FlashEdit::AnLeft, false), (Placed{ { 0, 840 }, { 1000, 840 } }));
	// A character that is not graphic only moves the pen.
	EXPECT_EQ(layout({ std::wstring(L"a\x01") + L"b" }, FlashEdit::AnLeft, false), (Placed{ { 0, 840 }, { 3000, 840 } }));
	// Without the font nothing is drawn.
	Ref<FlashEdit> orphan = new FlashEdit(6, SwfRect{ 0, 0, 5000, 3000 }, 7, 1000, SwfColor{}, L"", 0, 0, 0, false, false);
	renderer->calls.clear();
	movieRenderer->renderEditText(movie, orphan, { L"ab" }, Matrix33::identity(), SwfCxTransform());
	EXPECT_TRUE(renderer->calls.empty());
}

// The initial text of an edit text: UTF-8 from version 6 on, one character per byte before,
// whatever the process locale says.
TEST(EditTextReadingTest, InitialTextWidensByVersion)
{
	// Two- and three-byte sequences, a character beyond the basic plane, and bytes that are no UTF-8.
	const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xFF\xC3";
	for (uint8_t version : { 5, 6, 8 })
	{
		SwfBits b;
		b.u16(1);
		rect(b, 0, 2000, 0, 300);
		b.u8(0x80);
		b.u8(0);
		b.string("var");
		b.string(text);
		Ref<FlashMovie> movie = readMovie(movieOf({ tag(37, b.data()) }, version));
		ASSERT_TRUE(movie) << int(version);
		FlashEdit* edit = checkedCast<FlashEdit>(movie->getCharacter(1));
		ASSERT_TRUE(edit);
		if (version >= 6)
			EXPECT_EQ(edit->getInitialText(), std::wstring(L"caf\u00E9 \u20AC ") + wchar_t(0xD83D) + wchar_t(0xDE00) + L" \u00FF\u00C3");
		else
		{
			ASSERT_EQ(edit->getInitialText().size(), text.size());
			for (size_t i = 0; i < text.size(); ++i)
				EXPECT_EQ(edit->getInitialText()[i], wchar_t(uint8_t(text[i])));
		}
	}
}
