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
 * took seconds there without a look. So many take a few tens of milliseconds. The "::" the lexer
 * reads as tokens are counted, two to a label: those in strings and comments are none.
 */
constexpr uint32_t MaxLabels = 512;

/*! Follows the text as the lexer reads it, across pieces, only as far as it tells tokens from strings
 * and comments: a "::" token, a quoted string with its escapes, a long bracket of any level (a long
 * string, or a comment after "--"), a short comment to the end of its line, and the first line when
 * it begins with '#' (behind a byte order mark that the first piece holds whole), which the lexer
 * skips. Where the lexer fails (a line ending unescaped inside a quoted string, a long bracket left
 * open) it reads no further, so what is counted after that does not matter.
 */
class LabelCount
{
public:
	//! Reads a piece; the "::" tokens counted so far.
	uint32_t read(const char* piece, size_t size)
	{
		const char* at = piece + (m_state == State::Start ? start(piece, size) : 0);
		const char* const end = piece + size;
		while (at != end)
		{
			// What cannot end the state is passed over at once.
			at = std::find_if(at, end, [this](char c) { return ends(c); });
			if (at != end)
				next(*at++);
		}
		return m_marks;
	}

private:
	enum class State : uint8_t
	{
		Start,
		//! The first byte the lexer reads: a '#' begins a line it skips.
		First,
		Code,
		//! A ':' that a second makes a token.
		Colon,
		//! A '-' that a second makes a comment.
		Dash,
		//! A '[' and `m_level` '=' after it, of a long string if a '[' follows.
		Open,
		//! "--", then perhaps a long bracket.
		CommentStart,
		//! "--[" and `m_level` '=' after it, of a long comment if a '[' follows.
		CommentOpen,
		ShortComment,
		Quoted,
		//! After a '\' in a quoted string: the next byte is escaped.
		Escape,
		//! Inside a long string or comment of level `m_level`.
		Long,
		//! A ']' and `m_closing` '=' after it, inside a long bracket.
		Close
	};

	State m_state = State::Start;
	char m_quote = 0;
	uint32_t m_level = 0;
	uint32_t m_closing = 0;
	uint32_t m_marks = 0;

	//! Past a byte order mark that the first piece holds whole, which the lexer skips.
	size_t start(const char* piece, size_t size)
	{
		m_state = State::First;
		return size >= 3 && piece[0] == '\xef' && piece[1] == '\xbb' && piece[2] == '\xbf' ? 3 : 0;
	}

	//! Whether the byte may change the state: a byte that cannot is passed over.
	bool ends(char c) const
	{
		switch (m_state)
		{
		case State::Code:
			return c == ':' || c == '-' || c == '[' || c == '\'' || c == '"';
		case State::Long:
			return c == ']';
		case State::ShortComment:
			return c == '\n' || c == '\r';
		case State::Quoted:
			return c == '\\' || c == m_quote;
		default:
			return true;
		}
	}

	void next(char c)
	{
		// A byte that ends a state without being part of it is read again in the state after it.
		for (;;)
		{
			switch (m_state)
			{
			case State::First:
				m_state = c == '#' ? State::ShortComment : State::Code;
				if (c != '#')
					continue;
				return;
			case State::Start:
			case State::Code:
				if (c == ':')
					m_state = State::Colon;
				else if (c == '-')
					m_state = State::Dash;
				else if (c == '[')
				{
					m_state = State::Open;
					m_level = 0;
				}
				else if (c == '\'' || c == '"')
				{
					m_state = State::Quoted;
					m_quote = c;
				}
				return;
			case State::Colon:
				m_state = State::Code;
				if (c != ':')
					continue;
				++m_marks;
				return;
			case State::Dash:
				m_state = c == '-' ? State::CommentStart : State::Code;
				if (c != '-')
					continue;
				return;
			case State::CommentStart:
				if (c != '[')
				{
					m_state = State::ShortComment;
					continue;
				}
				m_state = State::CommentOpen;
				m_level = 0;
				return;
			case State::Open:
			case State::CommentOpen:
				if (c == '=')
					++m_level;
				else if (c == '[')
					m_state = State::Long;
				else
				{
					// A '[' alone is a bracket (with '=' after it the lexer fails); "--[" without a
					// long bracket begins a short comment.
					m_state = m_state == State::Open ? State::Code : State::ShortComment;
					continue;
				}
				return;
			case State::ShortComment:
				if (c == '\n' || c == '\r')
					m_state = State::Code;
				return;
			case State::Long:
				if (c == ']')
				{
					m_state = State::Close;
					m_closing = 0;
				}
				return;
			case State::Close:
				// A ']' that does not close may begin the closing bracket.
				if (c == '=')
					++m_closing;
				else if (c != ']')
					m_state = State::Long;
				else if (m_closing == m_level)
					m_state = State::Code;
				else
					m_closing = 0;
				return;
			case State::Quoted:
				if (c == '\\')
					m_state = State::Escape;
				else if (c == m_quote)
					m_state = State::Code;
				return;
			case State::Escape:
				m_state = State::Quoted;
				return;
			}
		}
	}
};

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
	LabelCount labels;
};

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
	if (reader.labels.read(piece, *size) > 2 * MaxLabels)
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
