/*
 * Builds a sprite by running the tag loop again on the same stream, with a sprite table and a
 * context of its own. The movie learns of the sprite only after that loop has succeeded.
 */
#include "Flash/FlashTagDefineSprite.h"

#include "Flash/FlashMovieFactory.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

bool FlashTagDefineSprite::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const uint16_t id = bits->readUInt16();
	const uint16_t frameCount = bits->readUInt16();
	Ref<FlashSprite> sprite = new FlashSprite(id, frameCount);

	FlashMovieFactory::TagTable table;
	FlashMovieFactory::buildSpriteTable(table);

	ReadContext nested;
	nested.version = context.version;
	nested.movie = context.movie;
	// ShowFrame adds frames to the context's sprite, so they land here and not in the outer one.
	nested.sprite = sprite;
	nested.frame = new FlashFrame();
	nested.warnings = context.warnings;

	// Nested tags cannot hold another DefineSprite, so this never recurses deeper.
	if (FlashMovieFactory::readTags(swf, table, nested, true) == FlashMovieFactory::TagLoopEnd::Failed)
		return false;

	FlashMovieFactory::ensureFrame(sprite);
	context.movie->defineCharacter(id, sprite);
	return true;
}

}
