#pragma once

#include <cstdlib>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/TestDatabase.h"
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Flash/FlashMoviePlayer.h"
#include "Render/Context/RenderContext.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/ShaderFactory.h"
#include "SwfTestSupport.h"
#include "SwfTimelineWriter.h"
#include "Tools/Content/FlashShaders.h"

// Test support: movies drawn by the accelerated display renderer on the device (headless), with
// the renderer's shaders in a compact database, and the pixels read back.

namespace korvane::flash::test
{

//! Twips per pixel of the 64 × 64 view the fixtures draw into.
constexpr int32_t Twips = 20;
constexpr int32_t ViewSize = 64;

struct Rgb
{
	int32_t r, g, b;
};

//! The background colour the tests' frames clear to.
constexpr Rgb Background{ 0, 0, 128 };

//! DefineBitsLossless2 of 32-bit pixels, rows top first.
inline Bytes losslessBitmap(uint16_t id, uint16_t width, uint16_t height, const std::vector<Color>& pixels)
{
	SwfBits b;
	b.u16(id);
	b.u8(5);
	b.u16(width);
	b.u16(height);
	Bytes raw;
	for (const Color& c : pixels)
		raw.insert(raw.end(), { c.a, c.r, c.g, c.b });
	b.bytes(deflate(raw));
	return tag(36, b.data());
}

//! A glyph outline in font units: a square of side 20000 above the baseline, or a ring of it with a hole of 10000.
inline Bytes glyphShape(bool ring)
{
	SwfBits b;
	b.ub(1, 4);
	b.ub(0, 4);
	ShapeRecords r(b, 1, 0, 0);
	auto square = [&r](int32_t x, int32_t y, int32_t side, bool clockwise) {
		ShapeRecords::Change c;
		c.move = true;
		c.x = x;
		c.y = y;
		c.fill1 = 1;
		r.change(c);
		if (clockwise)
		{
			r.line(side, 0);
			r.line(0, side);
			r.line(-side, 0);
			r.line(0, -side);
		}
		else
		{
			r.line(0, side);
			r.line(side, 0);
			r.line(0, -side);
			r.line(-side, 0);
		}
	};
	square(0, -20000, 20000, true);
	if (ring)
		square(5000, -15000, 10000, false);
	r.end();
	return b.data();
}

/*! DefineFont3 of two glyphs for the codes 'A' (a square) and 'B' (a ring), each advancing
 * 25640 font units, with zero layout bounds.
 */
inline Bytes font3(uint16_t id)
{
	const Bytes square = glyphShape(false);
	const Bytes ring = glyphShape(true);
	SwfBits f;
	f.u16(id);
	f.u8(0x80 | 0x04);
	f.u8(0);
	f.u8(1);
	f.u8('F');
	f.u16(2);
	f.u16(6);
	f.u16(uint32_t(6 + square.size()));
	f.u16(uint32_t(6 + square.size() + ring.size()));
	f.bytes(square);
	f.bytes(ring);
	f.u16('A');
	f.u16('B');
	f.s16(800);
	f.s16(200);
	f.s16(0);
	f.s16(25640);
	f.s16(25640);
	rect(f, 0, 0, 0, 0);
	rect(f, 0, 0, 0, 0);
	f.u16(0);
	return tag(75, f.data());
}

/*! DefineText of the glyphs given (indices of the font), each advancing 400 twips, in a colour,
 * at a height of 320 twips with its first baseline at y.
 */
inline Bytes staticText(uint16_t id, uint16_t fontId, const std::vector<uint32_t>& glyphs, Color color, int32_t x, int32_t y)
{
	SwfBits t;
	t.u16(id);
	rect(t, 0, 1280, 0, 1280);
	matrix(t, Matrix{});
	t.u8(2);
	t.u8(10);
	t.ub(1, 1);
	t.ub(0, 3);
	t.ub(0b1111, 4);
	t.u16(fontId);
	rgb(t, color);
	t.s16(int16_t(x));
	t.s16(int16_t(y));
	t.u16(320);
	t.ub(0, 1);
	t.ub(uint32_t(glyphs.size()), 7);
	for (uint32_t glyph : glyphs)
	{
		t.ub(glyph, 2);
		t.sb(400, 10);
	}
	t.align();
	t.u8(0);
	return tag(11, t.data());
}

inline Bytes place(uint16_t depth, uint16_t id, const Matrix& m = {}, const CxForm* cx = nullptr, uint16_t clipDepth = 0)
{
	PlaceTag p;
	p.depth = depth;
	p.characterId = id;
	p.matrix = m;
	if (cx)
		p.cxform = *cx;
	if (clipDepth)
		p.clipDepth = clipDepth;
	return placeObject(p);
}

//! A movie of 64 × 64 pixels (1280 twips square) with the given tags in its one frame.
inline Movie squareMovie(std::vector<Bytes> tags)
{
	Movie movie;
	movie.width = ViewSize * Twips;
	movie.height = ViewSize * Twips;
	movie.tags = std::move(tags);
	movie.tags.push_back(showFrame());
	return movie;
}

/*! A render system with a 64 × 64 view, the renderer's shaders served from a compact database,
 * and an accelerated display renderer over them.
 */
class AccRenderingFixture : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		render::test::RenderFixture::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(assets.valid());
		ASSERT_TRUE(content::addFlashShaders(assets.database));
		assets.resourceManager->addFactory(new render::ShaderFactory(assets.database, m_renderSystem));
		renderer = new AccDisplayRenderer();
		ASSERT_TRUE(renderer->create(assets.resourceManager, m_renderSystem, float(ViewSize), float(ViewSize), 1, true));
	}

	void TearDown() override
	{
		for (FlashMoviePlayer* player : players)
			player->destroy();
		players.clear();
		if (renderer)
			renderer->destroy();
		renderer = nullptr;
		assets.close();
		render::test::RenderFixture::TearDown();
	}

	//! A player over the renderer of the movie read from the SWF, showing its first frame.
	FlashMoviePlayer* play(const Movie& swf)
	{
		Ref<FlashMovie> movie = readMovie(swf);
		EXPECT_TRUE(movie);
		if (!movie)
			return nullptr;
		Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
		player->create(movie);
		players.push_back(player);
		return player;
	}

	//! Records one frame of the player's movie into frame 0.
	void record(FlashMoviePlayer* player)
	{
		renderer->build(0, false);
		player->renderFrame();
	}

	//! Draws frame 0 into the view and reads its back buffer (bytes B, G, R, A), before presenting it.
	std::vector<uint8_t> drawScreen()
	{
		EXPECT_TRUE(m_view->begin());
		renderer->render(m_view, 0);
		// A stencil clear binds the view's own target again, so the device's target 0 is the one to read.
		m_view->clear(render::ClearStencil, nullptr, 1.0f, 0);
		m_view->end();
		std::vector<uint8_t> pixels = readBackBuffer();
		m_view->present();
		return pixels;
	}

	//! Draws frame 0 into a 64 × 64 colour target with a depth-stencil buffer, cleared to black, and reads it.
	std::vector<uint8_t> drawTexture()
	{
		if (!target)
			target = createTargetSet(ViewSize, ViewSize, render::TfR8G8B8A8, 0, true);
		EXPECT_TRUE(target);
		if (!target)
			return {};
		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(target, 0, false));
		const render::Color4f black{ 0.0f, 0.0f, 0.0f, 0.0f };
		m_view->clear(render::ClearColor | render::ClearDepth | render::ClearStencil, &black, 1.0f, 0);
		renderer->render(m_view, 0);
		m_view->end();
		m_view->end();
		m_view->present();
		return readTarget(target);
	}

	std::vector<uint8_t> readBackBuffer()
	{
		IDirect3DDevice9* device = system()->getDevice();
		IDirect3DSurface9* backBuffer = nullptr;
		EXPECT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
		std::vector<uint8_t> pixels;
		if (!backBuffer)
			return pixels;
		D3DSURFACE_DESC desc;
		EXPECT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
		IDirect3DSurface9* memory = nullptr;
		EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &memory, nullptr), D3D_OK);
		if (memory)
		{
			EXPECT_EQ(device->GetRenderTargetData(backBuffer, memory), D3D_OK);
			D3DLOCKED_RECT locked;
			EXPECT_EQ(memory->LockRect(&locked, nullptr, 0), D3D_OK);
			for (UINT y = 0; y < desc.Height; ++y)
			{
				const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * UINT(locked.Pitch);
				pixels.insert(pixels.end(), row, row + desc.Width * 4);
			}
			memory->UnlockRect();
			memory->Release();
		}
		backBuffer->Release();
		return pixels;
	}

	static Rgb pixelAt(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
	{
		const size_t at = (size_t(y) * ViewSize + size_t(x)) * 4;
		if (at + 4 > pixels.size())
			return { -1, -1, -1 };
		return { pixels[at + 2], pixels[at + 1], pixels[at + 0] };
	}

	static ::testing::AssertionResult near(const std::vector<uint8_t>& pixels, int32_t x, int32_t y, Rgb expected, int32_t tolerance)
	{
		const Rgb actual = pixelAt(pixels, x, y);
		if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
			std::abs(actual.b - expected.b) <= tolerance)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << actual.r << ", " << actual.g << ", " << actual.b
			<< "), expected (" << expected.r << ", " << expected.g << ", " << expected.b << ") within " << tolerance;
	}

	korvane::test::TestDatabase assets{ "flash.compact" };
	Ref<AccDisplayRenderer> renderer;
	Ref<render::RenderTargetSet> target;
	RefArray<FlashMoviePlayer> players;
};

}
