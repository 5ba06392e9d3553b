#include <benchmark/benchmark.h>
#include <cstring>
#include <optional>
#include "Flash/Action/ActionScript.h"
#include "Flash/ActionCode.h"
#include "Flash/FlashFrame.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashShape.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "NoDisplayRenderer.h"

using namespace korvane;
using namespace korvane::flash;
using korvane::bench::Code;
using korvane::bench::NoDisplayRenderer;

namespace
{

constexpr int32_t c_clipCount = 500;

Ref<ActionScript> scriptOf(const Code& code)
{
	Ref<ActionScript> script = new ActionScript(uint32_t(code.bytes.size()));
	std::memcpy(script->getCode(), code.bytes.data(), code.bytes.size());
	return script;
}

FlashFrame::PlaceObject placeRecord(uint16_t depth, uint16_t id, float x, float y)
{
	FlashFrame::PlaceObject place;
	place.flags = FlashFrame::PlaceObject::PfHasCharacter | FlashFrame::PlaceObject::PfHasMatrix;
	place.depth = depth;
	place.characterId = id;
	place.matrix = Matrix33(1.0f, 0.0f, x, 0.0f, 1.0f, y, 0.0f, 0.0f, 1.0f);
	return place;
}

/*! A root of 500 clips of one sprite, each showing a shape; the sprite's frame gives every clip
 * this.onEnterFrame = function () { this._x = this._x + 1; }.
 */
Ref<FlashMovie> clipsMovie()
{
	Code body;
	std::vector<uint8_t> operands;
	Code::string(operands, "this");
	body.action(0x96, operands);
	body.op(0x1C);	// GetVariable
	operands.clear();
	Code::string(operands, "_x");
	Code::string(operands, "this");
	body.action(0x96, operands);
	body.op(0x1C);
	operands.clear();
	Code::string(operands, "_x");
	body.action(0x96, operands);
	body.op(0x4E);	// GetMember
	operands.clear();
	Code::number(operands, 1.0f);
	body.action(0x96, operands);
	body.op(0x47);	// Add2
	body.op(0x4F);	// SetMember

	Code frame;
	operands.clear();
	Code::string(operands, "this");
	frame.action(0x96, operands);
	frame.op(0x1C);
	operands.clear();
	Code::string(operands, "onEnterFrame");
	frame.action(0x96, operands);
	const uint16_t bodySize = uint16_t(body.bytes.size());
	frame.action(0x9B, { 0, 0, 0, uint8_t(bodySize), uint8_t(bodySize >> 8) });	// DefineFunction
	frame.bytes.insert(frame.bytes.end(), body.bytes.begin(), body.bytes.end());
	frame.op(0x4F);
	frame.op(0x00);

	Ref<FlashShape> shape = new FlashShape(1);
	shape->create(SwfRect{ 0, 0, 200, 200 }, SwfStyles{}, nullptr, 0);

	Ref<FlashSprite> sprite = new FlashSprite(10, 30);
	Ref<FlashFrame> spriteFrame = new FlashFrame();
	spriteFrame->placeObject(placeRecord(1, 1, 0.0f, 0.0f));
	spriteFrame->addActionScript(scriptOf(frame));
	sprite->addFrame(spriteFrame);

	Ref<FlashSprite> root = new FlashSprite(0, 30);
	Ref<FlashFrame> rootFrame = new FlashFrame();
	for (int32_t i = 0; i < c_clipCount; ++i)
		rootFrame->placeObject(placeRecord(uint16_t(i + 1), 10, float(i % 25) * 400.0f, float(i / 25) * 400.0f));
	root->addFrame(rootFrame);

	Ref<FlashMovie> movie = new FlashMovie(SwfRect{ 0, 0, 11000, 8000 }, root);
	movie->defineCharacter(1, shape);
	movie->defineCharacter(10, sprite);
	return movie;
}

// One movie frame of 500 clips, each running its onEnterFrame, then (with the argument 1) drawn.
void BM_MovieFrameOf500Clips(benchmark::State& state)
{
	const bool render = state.range(0) != 0;
	Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->create(clipsMovie());
	player->executeFrame();
	for (auto _ : state)
	{
		player->executeFrame();
		if (render)
			player->renderFrame();
	}
	// Every clip moved once a frame: a frame that stopped early measured nothing.
	const FlashSpriteInstance* first = checkedCast<FlashSpriteInstance>(player->getMovieInstance()->getDisplayList().getLayers().begin()->second.instance.ptr());
	if (!first || first->getTransform()[2] != float(state.iterations()) * 20.0f)
		state.SkipWithError("the clips did not move every frame");
	state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
	if (render)
		state.counters["shapes/frame"] = double(renderer->shapes) / double(state.iterations());
	player->destroy();
}
BENCHMARK(BM_MovieFrameOf500Clips)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/*! A root of two frames whose actions loop for ever, calling a function that does not exist (a
 * warning each call): each movie frame runs until the interpreter's time budget stops it, so a
 * frame takes that long however costly its actions, and the warning is written once.
 */
void BM_MovieFrameThatLoopsForEver(benchmark::State& state)
{
	Code loop;
	std::vector<uint8_t> operands;
	Code::number(operands, 0.0f);
	Code::string(operands, "nowhere");
	loop.action(0x96, operands);
	loop.op(0x3D);	// CallFunction
	loop.op(0x17);	// Pop
	operands.clear();
	Code::number(operands, 1.0f);
	loop.action(0x96, operands);
	loop.ifBackTo(0);
	loop.op(0x00);

	Ref<FlashSprite> root = new FlashSprite(0, 30);
	for (int32_t i = 0; i < 2; ++i)
	{
		Ref<FlashFrame> frame = new FlashFrame();
		frame->addActionScript(scriptOf(loop));
		root->addFrame(frame);
	}
	Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->create(new FlashMovie(SwfRect{ 0, 0, 1000, 1000 }, root));
	for (auto _ : state)
		player->executeFrame();
	state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
	player->destroy();
}
BENCHMARK(BM_MovieFrameThatLoopsForEver)->Unit(benchmark::kMillisecond);

/*! The first frame of a movie that does a = []; then a = [a, a] as many times as the argument
 * says; then String(a). The arrays are shared, not nested in themselves, so a conversion visits 2^n
 * of them: the frame's script time stops it, inside the conversion.
 */
void BM_FirstFrameConvertingSharedArrays(benchmark::State& state)
{
	Code code;
	// Pushes the strings and the number, in this order.
	auto push = [&code](std::initializer_list<const char*> strings, std::optional<float> number) {
		std::vector<uint8_t> operands;
		for (const char* text : strings)
			Code::string(operands, text);
		if (number)
			Code::number(operands, *number);
		code.action(0x96, operands);
	};
	push({ "a" }, 0.0f);
	code.op(0x42);	// InitArray
	code.op(0x1D);	// SetVariable
	for (int64_t level = 0; level < state.range(0); ++level)
	{
		push({ "a", "a" }, std::nullopt);
		code.op(0x1C);	// GetVariable
		push({ "a" }, std::nullopt);
		code.op(0x1C);
		push({}, 2.0f);
		code.op(0x42);
		code.op(0x1D);
	}
	push({ "a" }, std::nullopt);
	code.op(0x1C);
	std::vector<uint8_t> operands;
	Code::number(operands, 1.0f);
	Code::string(operands, "String");
	code.action(0x96, operands);
	code.op(0x3D);	// CallFunction
	code.op(0x17);	// Pop
	code.op(0x00);

	Ref<FlashSprite> root = new FlashSprite(0, 30);
	Ref<FlashFrame> frame = new FlashFrame();
	frame->addActionScript(scriptOf(code));
	root->addFrame(frame);
	Ref<NoDisplayRenderer> renderer = new NoDisplayRenderer();
	Ref<FlashMovie> movie = new FlashMovie(SwfRect{ 0, 0, 1000, 1000 }, root);
	for (auto _ : state)
	{
		Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
		player->create(movie);
		player->executeFrame();
		player->destroy();
	}
}
BENCHMARK(BM_FirstFrameConvertingSharedArrays)->Arg(16)->Arg(20)->Arg(24)->Arg(40)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}
