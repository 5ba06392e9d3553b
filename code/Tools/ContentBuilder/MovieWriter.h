#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Tools/Swf/SwfWriter.h"

namespace game::content
{

class MovieScript;

/*! One movie's timeline, written frame by frame: definitions where they are first needed,
 * placements, labels and frame actions, closed by `showFrame`. Sizes are in pixels of the
 * movie's stage; texts use the pixel font, defined once per movie.
 */
class MovieWriter
{
public:
	enum Align : uint8_t
	{
		AlignLeft = 0,
		AlignCenter = 2
	};

	MovieWriter(int32_t width, int32_t height, uint16_t frameRate = 30);

	//! A filled rectangle; the character id.
	uint16_t rectangle(int32_t x, int32_t y, int32_t width, int32_t height, korvane::swf::Color colour);

	//! A text field of the pixel font at a size (pixels per line); the character id.
	uint16_t text(int32_t x, int32_t y, int32_t width, int32_t height, int32_t size, korvane::swf::Color colour, const std::string& initial,
		Align align = AlignLeft);

	/*! `count` one-line text fields `lineHeight` apart, at depths from `depth` on, named `name`, `name1`,
	 * `name2` ...: a field shows its text as one line, so a text of several lines takes one field a line.
	 */
	void placeLines(int32_t x, int32_t y, int32_t width, int32_t lineHeight, int32_t count, int32_t size, korvane::swf::Color colour,
		Align align, uint16_t depth, const std::string& name);

	//! Places a character at a depth, named for scripts when a name is given, at an alpha (0 to 255).
	void place(uint16_t character, uint16_t depth, const std::string& name = std::string(), int32_t alpha = 255);

	//! The character at the depth changes its alpha (0 to 255); not in the frame that places it.
	void fade(uint16_t depth, int32_t alpha);

	void remove(uint16_t depth);

	void label(const std::string& name);

	//! The colour a renderer that clears the view clears it with (white when a movie names none).
	void background(korvane::swf::Color colour);

	void actions(MovieScript& script);

	void showFrame();

	//! `count` frames without anything new.
	void showFrames(int32_t count);

	int32_t getFrameCount() const { return m_frames; }

	//! The SWF file; false when a frame script was wrong.
	bool finish(std::vector<uint8_t>& outFile) const;

private:
	uint16_t font();

	int32_t m_width;
	int32_t m_height;
	uint16_t m_frameRate;
	std::vector<korvane::swf::Bytes> m_tags;
	uint16_t m_nextId = 1;
	uint16_t m_font = 0;
	int32_t m_frames = 0;
	bool m_failed = false;
	//! Where each text field goes on the stage (twips): the player lays text out from the field's origin.
	std::map<uint16_t, std::pair<int32_t, int32_t>> m_textOrigins;
};

}
