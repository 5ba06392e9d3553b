#pragma once

#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "Action/ActionAssembler.h"
#include "CaseName.h"
#include "RecordingDisplayRenderer.h"
#include "SwfTestSupport.h"
#include "SwfTimelineWriter.h"

namespace korvane::flash::test
{

using Asm = korvane::test::ActionAssembler;
namespace op = korvane::test::op;
using Lines = std::vector<std::wstring>;
using korvane::test::caseName;

//! An action block of the program, with its end action.
inline Bytes code(Asm program)
{
	return program.end().code();
}

//! DoAction of a program.
inline Bytes doActions(Asm program)
{
	return doAction(code(std::move(program)));
}

//! trace(text) as a program.
inline Asm traced(const std::string& text)
{
	Asm a;
	a.push({ Asm::str(text) }).op(op::Trace);
	return a;
}

//! The trace texts among debug log lines, without their frame.
inline Lines tracesIn(const Lines& lines)
{
	Lines traces;
	const std::wstring prefix = L"TRACE \"";
	for (const std::wstring& line : lines)
	{
		if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size())
			traces.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
	}
	return traces;
}

/*! A movie played by a player over a recording renderer. step runs one progressFrame and keeps
 * what it logged; the player is destroyed with the harness.
 */
class PlayedMovie
{
public:
	explicit PlayedMovie(const Bytes& file)
	:	renderer(new RecordingDisplayRenderer())
	{
		korvane::test::LogCapture errorLines(log::error);
		movie = readMovie(file);
		EXPECT_TRUE(movie) << "movie did not read";
		player = new FlashMoviePlayer(renderer);
		// Frames take no time on the harness's clock: the pacing does not depend on the machine's load.
		player->setClock([] { return 0.0; });
		player->create(movie);
		errors = errorLines.lines();
	}

	explicit PlayedMovie(const Movie& swf) : PlayedMovie(file(swf)) {}

	~PlayedMovie()
	{
		if (player)
			player->destroy();
	}

	//! One progressFrame; the trace texts it wrote.
	const Lines& step(float deltaTime = 1.0f / 30.0f)
	{
		korvane::test::LogCapture debugLines(log::debug);
		korvane::test::LogCapture warningLines(log::warning);
		korvane::test::LogCapture errorLines(log::error);
		ran = player->progressFrame(deltaTime);
		traces = tracesIn(debugLines.lines());
		warnings = warningLines.lines();
		errors = errorLines.lines();
		return traces;
	}

	//! Every FSCommand request waiting, oldest first.
	std::vector<std::pair<std::wstring, std::wstring>> fsCommands()
	{
		std::vector<std::pair<std::wstring, std::wstring>> commands;
		std::wstring command, arguments;
		while (player->getFsCommand(command, arguments))
			commands.emplace_back(command, arguments);
		return commands;
	}

	FlashSpriteInstance* root() const { return player->getMovieInstance(); }

	//! A clip by its path of instance names from the root; null when one is missing.
	FlashSpriteInstance* clip(std::initializer_list<const wchar_t*> path) const
	{
		FlashSpriteInstance* clip = root();
		for (const wchar_t* name : path)
		{
			if (!clip)
				return nullptr;
			const auto it = clip->getDisplayList().findByName(name);
			clip = it != clip->getDisplayList().getLayers().end() ? checkedCast<FlashSpriteInstance>(it->second.instance.ptr()) : nullptr;
		}
		return clip;
	}

	Ref<RecordingDisplayRenderer> renderer;
	Ref<FlashMovie> movie;
	Ref<FlashMoviePlayer> player;
	bool ran = false;
	Lines traces;
	Lines warnings;
	Lines errors;
};

//! A version 8 movie at 30 frames per second of the tags, each frame closed by its own ShowFrame.
inline Movie movieOfFrames(std::vector<Bytes> tags, uint16_t frameCount, uint16_t frameRate = 30)
{
	Movie movie;
	movie.frameRate = uint16_t(frameRate << 8);
	movie.frameCount = frameCount;
	movie.tags = std::move(tags);
	return movie;
}

}
