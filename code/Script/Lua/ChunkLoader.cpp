#include <algorithm>
#include <utility>
#include <lua.hpp>
#include "Script/Lua/CallLimits.h"
#include "Script/Lua/ChunkLoader.h"

namespace korvane::script
{
namespace
{

//! Bytes the parser gets from one read: its work on them stays below a few milliseconds.
constexpr size_t PieceSize = 256;

/*! Labels a chunk may have. The parser resolves a block's labels at its end, against every name of
 * the function after them (at most 65,476), all of it after the last piece was read: 65,000 labels
 * took seconds there without a look. So many take a few tens of milliseconds. The text's "::" are
 * counted, two to a label, those in strings and comments as well: a chunk is never let through with
 * more.
 */
constexpr uint32_t MaxLabels = 512;

struct Reader
{
	const char* text = nullptr;
	size_t left = 0;
	//! Stack index of the reader function that gives the text, and of the slot that keeps its last
	//! piece alive; 0 for a text given whole.
	int function = 0;
	int slot = 0;
	bool ended = false;
	bool started = false;
	//! The "::" read so far, and whether the last piece ended in a ':' that may begin one.
	uint32_t labelMarks = 0;
	bool colonAtEnd = false;
};

//! Counts the "::" of a piece of text, one that straddles the pieces included.
void countLabelMarks(Reader& reader, const char* piece, size_t size)
{
	for (size_t i = 0; i < size; ++i)
	{
		if (piece[i] != ':')
		{
			reader.colonAtEnd = false;
			continue;
		}
		if (reader.colonAtEnd)
		{
			++reader.labelMarks;
			reader.colonAtEnd = false;
		}
		else
			reader.colonAtEnd = true;
	}
}

//! Takes the next piece of text from the reader function; false at its end.
bool readMore(lua_State* state, Reader& reader)
{
	if (reader.function == 0 || reader.ended)
		return false;
	// The parser calls without end and runs no instruction between the calls: each is paid for.
	chargeCall(state, 1);
	luaL_checkstack(state, 2, "too many nested functions");
	lua_pushvalue(state, reader.function);
	lua_call(state, 0, 1);
	if (lua_isnil(state, -1))
	{
		lua_pop(state, 1);
		reader.ended = true;
		return false;
	}
	// A number counts as its text.
	if (!lua_isstring(state, -1))
		luaL_error(state, "reader function must return a string");
	lua_replace(state, reader.slot);
	reader.text = lua_tolstring(state, reader.slot, &reader.left);
	chargeWork(state, int64_t(reader.left));
	// An empty piece ends the text, as for the library.
	reader.ended = reader.left == 0;
	return !reader.ended;
}

const char* readPiece(lua_State* state, void* data, size_t* size)
{
	auto& reader = *static_cast<Reader*>(data);
	*size = 0;
	if (reader.left == 0 && !readMore(state, reader))
		return nullptr;
	// Between pieces: after what the parser did with the ones before.
	if (std::exchange(reader.started, true))
		lookAtLimits(state);
	const char* piece = reader.text;
	*size = std::min(reader.left, PieceSize);
	reader.text += *size;
	reader.left -= *size;
	countLabelMarks(reader, piece, *size);
	if (reader.labelMarks > 2 * MaxLabels)
	{
		// The caller's position would say nothing of the chunk.
		lua_pushfstring(state, "chunk has more than %d labels", int(MaxLabels));
		lua_error(state);
	}
	return piece;
}

int load(lua_State* state)
{
	const char* name = luaL_optstring(state, 2, nullptr);
	const int chunkType = lua_type(state, 1);
	int status = 0;
	if (chunkType == LUA_TSTRING || chunkType == LUA_TNUMBER)
	{
		size_t length = 0;
		const char* text = lua_tolstring(state, 1, &length);
		// The parser reads the whole text in C.
		chargeCall(state, 1 + int64_t(length));
		lua_settop(state, 4);
		status = loadText(state, text, length, name ? name : text);
	}
	else
	{
		luaL_checktype(state, 1, LUA_TFUNCTION);
		chargeCall(state, 1);
		lua_settop(state, 5);
		Reader reader;
		reader.function = 1;
		reader.slot = 5;
		status = lua_loadx(state, &readPiece, &reader, name ? name : "=(load)", "t");
	}
	if (status != 0)
	{
		lua_pushnil(state);
		lua_insert(state, -2);
		return 2;
	}
	if (lua_istable(state, 4))
	{
		lua_pushvalue(state, 4);
		lua_setfenv(state, -2);
	}
	return 1;
}

}

int loadText(lua_State* state, const char* text, size_t length, const char* chunkName)
{
	Reader reader;
	reader.text = text;
	reader.left = length;
	return lua_loadx(state, &readPiece, &reader, chunkName, "t");
}

void replaceLoadFunctions(lua_State* state)
{
	for (const char* name : { "load", "loadstring" })
	{
		lua_pushcfunction(state, &load);
		lua_setfield(state, LUA_GLOBALSINDEX, name);
	}
}

}
