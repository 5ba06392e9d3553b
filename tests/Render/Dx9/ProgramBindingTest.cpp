#include "Render/Dx9/RenderFixture.h"

#include <atomic>
#include <thread>

using namespace korvane;
using namespace korvane::render;
using namespace korvane::render::test;

namespace
{

class ProgramBindingTest : public RenderFixture
{
protected:
	Ref<IProgram> colored(const ProgramResourceDx9* resource, const Vector4& color)
	{
		Ref<IProgram> program = m_renderSystem->createProgram(resource);
		if (program)
			program->setVectorParameter(getParameterHandle(L"Color"), color);
		return program;
	}
};

struct Shade
{
	Vector4 color;
	uint8_t b, g, r;
};

const Shade Red = { Vector4(1.0f, 0.0f, 0.0f, 1.0f), 0x00, 0x00, 0xFF };
const Shade Green = { Vector4(0.0f, 1.0f, 0.0f, 1.0f), 0x00, 0xFF, 0x00 };
const Shade Blue = { Vector4(0.0f, 0.0f, 1.0f, 1.0f), 0xFF, 0x00, 0x00 };

// The note of the bound program belongs to the thread that draws. Programs made and released on
// another thread, as the loader does, while frames change the binding at every draw, leave it alone
// (a thread-sanitizer build of this test sees no race on it), and each frame shows the program it
// drew with. A program made after the bound one was released, perhaps at its address, is applied
// at its first draw.
TEST_F(ProgramBindingTest, ProgramsReleasedOnAnotherThreadLeaveTheDrawingThreadsBinding)
{
	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
	Ref<VertexBuffer> quad = createQuad();
	const Ref<ProgramResourceDx9> resource = makeProgramResource(ColorPixelShader, 3);
	Ref<IProgram> red = colored(resource, Red.color);
	Ref<IProgram> green = colored(resource, Green.color);
	ASSERT_TRUE(set && quad && red && green);

	std::atomic<bool> drawing{ true };
	std::atomic<int32_t> released{ 0 };
	std::thread loader([&] {
		// Bounded in count too, should the frames stop early.
		for (int32_t i = 0; i < 100000 && drawing.load(); ++i)
		{
			Ref<IProgram> program = colored(resource, Blue.color);
			if (!program)
				return;
			program = nullptr;
			released.fetch_add(1);
		}
	});
	// Frames go on until the loader has released a good number of programs among them (a ceiling stops a hang).
	int32_t frame = 0;
	for (; frame < 2000 && (frame < 40 || released.load() < 40); ++frame)
	{
		const Shade& shade = (frame % 2) ? Green : Red;
		drawFrame(set, (frame % 2) ? green : red, quad, nullptr, strip());
		const std::vector<uint8_t> pixels = readTarget(set);
		ASSERT_EQ(shade.r, pixels[2]) << "frame " << frame;
		ASSERT_EQ(shade.g, pixels[1]) << "frame " << frame;
	}
	drawing.store(false);
	loader.join();
	EXPECT_GT(released.load(), 0) << frame << " frames";

	// The bound program goes on another thread; the next one made is drawn as itself.
	const bool greenBound = (frame % 2) == 0;
	std::thread([&] {
		if (greenBound)
			green = nullptr;
		else
			red = nullptr;
	}).join();
	Ref<IProgram> blue = colored(resource, Blue.color);
	ASSERT_TRUE(blue);
	drawFrame(set, blue, quad, nullptr, strip());
	expectEveryPixel(readTarget(set), Blue.b, Blue.g, Blue.r, 0xFF);
}

}
