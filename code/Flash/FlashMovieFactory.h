#pragma once

#include <cstdint>
#include <map>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Flash/FlashTag.h"

namespace korvane::flash
{

class FlashMovie;
class SwfReader;

/*! Reads a whole SWF file into a movie: checks the header, makes the root sprite and hands every
 * tag to the reader registered for its code. One factory reads one movie; the unsupported-tag
 * readers report once per factory.
 */
class FlashMovieFactory : public Object
{
public:
	using TagTable = std::map<uint16_t, Ref<FlashTag>>;

	enum class TagLoopEnd
	{
		Ended,	// the End tag, or reading had to stop where the data does
		Failed	// a reader failed
	};

	FlashMovieFactory();

	Ref<FlashMovie> createMovie(SwfReader* swf);

	//! The readers allowed inside a DefineSprite; made afresh for each one.
	static void buildSpriteTable(TagTable& outTable);

	/*! Reads tags into the context until the End tag. Top level and sprites differ in their
	 * messages (nested) and in whether a failed seek stops the loop.
	 */
	static TagLoopEnd readTags(SwfReader* swf, const TagTable& table, FlashTag::ReadContext& context, bool nested);

	//! Gives a sprite that has no frame one empty frame, so a frame 0 always exists.
	static void ensureFrame(FlashSprite* sprite);

private:
	TagTable m_tagReaders;
};

}
