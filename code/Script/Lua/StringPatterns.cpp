#include <algorithm>
#include <cstddef>
#include <cstring>
#include <lua.hpp>
#include "Script/Lua/CallLimits.h"
#include "Script/Lua/StringPatterns.h"

namespace korvane::script
{
namespace
{

constexpr int MaxCaptures = 32;
constexpr ptrdiff_t CaptureUnfinished = -1;
constexpr ptrdiff_t CapturePosition = -2;

//! Nested matcher calls; beyond it the pattern is refused, as the library does.
constexpr int MaxDepth = 200;

//! Steps gathered before they are charged: charging looks at the budget.
constexpr int64_t ChargeEvery = 1024;

//! Bytes one step stands for where C code scans or compares a run of them.
constexpr int64_t BytesPerStep = 16;

//! Starts of a plain search between two looks at the limits, unless the pattern is longer.
constexpr size_t PlainWindow = size_t(1) << 20;

//! A run of bytes scanned in a tight loop is counted a block at a time, as this many steps a block.
constexpr ptrdiff_t RunBlock = 1024;
constexpr int64_t StepsPerRunBlock = 64;

constexpr char Escape = '%';

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLower(int c) { return c >= 'a' && c <= 'z'; }
bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool isAlpha(int c) { return isLower(c) || isUpper(c); }
bool isAlnum(int c) { return isAlpha(c) || isDigit(c); }
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isControl(int c) { return c < 32 || c == 127; }
bool isPunct(int c) { return c > 32 && c < 127 && !isAlnum(c); }
bool isHexDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

unsigned char byteOf(const char* p)
{
	return static_cast<unsigned char>(*p);
}

//! Whether c is in the class named by the letter after '%' (ASCII only, as the library's).
bool inClass(int c, int letter)
{
	bool result = false;
	switch (isUpper(letter) ? letter + ('a' - 'A') : letter)
	{
	case 'a': result = isAlpha(c); break;
	case 'c': result = isControl(c); break;
	case 'd': result = isDigit(c); break;
	case 'l': result = isLower(c); break;
	case 'p': result = isPunct(c); break;
	case 's': result = isSpace(c); break;
	case 'u': result = isUpper(c); break;
	case 'w': result = isAlnum(c); break;
	case 'x': result = isHexDigit(c); break;
	case 'z': result = c == 0; break;
	default: return letter == c;
	}
	return isUpper(letter) ? !result : result;
}

/*! One search of a pattern in a subject. Both are Lua strings, so a NUL follows each; the pattern
 * ends at its first NUL, as in the library. The work is charged by the matcher's calls and the runs
 * it scans, an estimate; apart from that every step over the subject or the pattern, each of bounded
 * work, is counted for the looks at the time limit.
 */
class Matcher
{
public:
	Matcher(lua_State* state, const char* subject, size_t subjectLength, const char* pattern)
		: m_state(state)
		, m_looks(state)
		, m_subject(subject)
		, m_subjectEnd(subject + subjectLength)
		, m_patternEnd(pattern + std::strlen(pattern))
	{
	}

	//! Where a match of the pattern from s ends, or null.
	const char* matchFrom(const char* s, const char* p)
	{
		m_level = 0;
		m_depth = 0;
		return match(s, p);
	}

	//! Pushes capture i, or the whole match for i 0 of a pattern without captures.
	void pushCapture(int i, const char* s, const char* e)
	{
		if (i >= m_level)
		{
			if (i != 0)
				luaL_error(m_state, "invalid capture index");
			lua_pushlstring(m_state, s, size_t(e - s));
			return;
		}
		const ptrdiff_t length = m_captures[i].length;
		if (length == CaptureUnfinished)
			luaL_error(m_state, "unfinished capture");
		if (length == CapturePosition)
			lua_pushinteger(m_state, lua_Integer(m_captures[i].start - m_subject + 1));
		else
			lua_pushlstring(m_state, m_captures[i].start, size_t(length));
	}

	//! Pushes the captures, or the whole match when there are none and s is given; answers their count.
	int pushCaptures(const char* s, const char* e)
	{
		const int count = (m_level == 0 && s) ? 1 : m_level;
		luaL_checkstack(m_state, count, "too many captures");
		for (int i = 0; i < count; ++i)
			pushCapture(i, s, e);
		return count;
	}

	//! Charges what is left over, so that many short searches add up too.
	void settle()
	{
		chargeWork(m_state, m_steps);
		m_steps = 0;
	}

	const char* subjectEnd() const { return m_subjectEnd; }

	LoopSteps& looks() { return m_looks; }

private:
	struct Capture
	{
		const char* start;
		ptrdiff_t length;
	};

	lua_State* m_state;
	LoopSteps m_looks;
	const char* m_subject;
	const char* m_subjectEnd;
	const char* m_patternEnd;
	int m_level = 0;
	int m_depth = 0;
	int64_t m_steps = 0;
	Capture m_captures[MaxCaptures];

	//! Charged steps; the calls of the matcher are looked at with their charges.
	void step(int64_t count)
	{
		m_steps += count;
		if (m_steps >= ChargeEvery)
		{
			settle();
			m_looks.lookNow();
		}
	}

	//! The end of the single-character class at p.
	const char* classEnd(const char* p)
	{
		const char c = *p++;
		if (c == Escape)
		{
			if (p >= m_patternEnd)
				luaL_error(m_state, "malformed pattern (ends with '%%')");
			return p + 1;
		}
		if (c == '[')
		{
			if (*p == '^')
				++p;
			const char* start = p;
			// The first character of a set is taken as it is, even a ']'.
			do
			{
				if (p >= m_patternEnd)
					luaL_error(m_state, "malformed pattern (missing ']')");
				if (*p++ == Escape && p < m_patternEnd)
					++p;
			} while (*p != ']');
			m_looks.step((p - start) / BytesPerStep);
			return p + 1;
		}
		return p;
	}

	//! c against the set from p (at '[') to end (at its ']').
	bool inSet(int c, const char* p, const char* end)
	{
		// Counted whole, as a run: a set is scanned up to its end where c is in none of its parts. A
		// short one is counted with the loop that asks it.
		m_looks.step((end - p) / BytesPerStep);
		bool inside = true;
		if (p[1] == '^')
		{
			inside = false;
			++p;
		}
		while (++p < end)
		{
			if (*p == Escape)
			{
				++p;
				if (inClass(c, byteOf(p)))
					return inside;
			}
			else if (p[1] == '-' && p + 2 < end)
			{
				p += 2;
				if (byteOf(p - 2) <= c && c <= byteOf(p))
					return inside;
			}
			else if (byteOf(p) == c)
				return inside;
		}
		return !inside;
	}

	bool singleMatch(int c, const char* p, const char* classEnd)
	{
		switch (*p)
		{
		case '.':
			return true;
		case Escape:
			return inClass(c, byteOf(p + 1));
		case '[':
			return inSet(c, p, classEnd - 1);
		default:
			return byteOf(p) == c;
		}
	}

	const char* match(const char* s, const char* p)
	{
		if (++m_depth > MaxDepth)
			luaL_error(m_state, "pattern too complex");
		step(1);
		// One character class a turn: a literal run of the pattern is walked here.
		for (ptrdiff_t turns = 1;; ++turns)
		{
			if (turns % RunBlock == 0)
				m_looks.step(StepsPerRunBlock);
			if (p >= m_patternEnd)
				break;
			switch (*p)
			{
			case '(':
				s = p[1] == ')' ? startCapture(s, p + 2, CapturePosition) : startCapture(s, p + 1, CaptureUnfinished);
				--m_depth;
				return s;
			case ')':
				s = endCapture(s, p + 1);
				--m_depth;
				return s;
			case '$':
				if (p + 1 == m_patternEnd)
				{
					--m_depth;
					return s == m_subjectEnd ? s : nullptr;
				}
				break;
			case Escape:
				if (p[1] == 'b')
				{
					s = matchBalance(s, p + 2);
					if (!s)
						break;
					p += 4;
					continue;
				}
				if (p[1] == 'f')
				{
					p += 2;
					if (*p != '[')
						luaL_error(m_state, "missing '[' after '%%f' in pattern");
					const char* end = classEnd(p);
					const int previous = s == m_subject ? 0 : byteOf(s - 1);
					if (inSet(previous, p, end - 1) || !inSet(byteOf(s), p, end - 1))
					{
						s = nullptr;
						break;
					}
					p = end;
					continue;
				}
				if (isDigit(byteOf(p + 1)))
				{
					s = matchCapture(s, byteOf(p + 1));
					if (!s)
						break;
					p += 2;
					continue;
				}
				break;
			default:
				break;
			}
			if (!s)
				break;

			// A single character class, perhaps with a repetition after it.
			const char* end = classEnd(p);
			const bool matched = s < m_subjectEnd && singleMatch(byteOf(s), p, end);
			if (*end == '?')
			{
				if (matched)
				{
					if (const char* result = match(s + 1, end + 1))
					{
						s = result;
						break;
					}
				}
				p = end + 1;
				continue;
			}
			if (*end == '*')
			{
				s = maxExpand(s, p, end);
				break;
			}
			if (*end == '+')
			{
				s = matched ? maxExpand(s + 1, p, end) : nullptr;
				break;
			}
			if (*end == '-')
			{
				s = minExpand(s, p, end);
				break;
			}
			if (!matched)
			{
				s = nullptr;
				break;
			}
			++s;
			p = end;
		}
		--m_depth;
		return s;
	}

	const char* maxExpand(const char* s, const char* p, const char* end)
	{
		ptrdiff_t count = 0;
		while (s + count < m_subjectEnd && singleMatch(byteOf(s + count), p, end))
		{
			if (++count % RunBlock == 0)
				m_looks.step(StepsPerRunBlock);
		}
		step(count / BytesPerStep);
		// The longest run first, then shorter ones.
		for (; count >= 0; --count)
		{
			if (const char* result = match(s + count, end + 1))
				return result;
		}
		return nullptr;
	}

	const char* minExpand(const char* s, const char* p, const char* end)
	{
		for (;;)
		{
			if (const char* result = match(s, end + 1))
				return result;
			if (s < m_subjectEnd && singleMatch(byteOf(s), p, end))
				++s;
			else
				return nullptr;
		}
	}

	const char* startCapture(const char* s, const char* p, ptrdiff_t what)
	{
		if (m_level >= MaxCaptures)
			luaL_error(m_state, "too many captures");
		m_captures[m_level].start = s;
		m_captures[m_level].length = what;
		++m_level;
		const char* result = match(s, p);
		if (!result)
			--m_level;
		return result;
	}

	const char* endCapture(const char* s, const char* p)
	{
		int open = m_level - 1;
		while (open >= 0 && m_captures[open].length != CaptureUnfinished)
			--open;
		if (open < 0)
			luaL_error(m_state, "invalid pattern capture");
		m_captures[open].length = s - m_captures[open].start;
		const char* result = match(s, p);
		if (!result)
			m_captures[open].length = CaptureUnfinished;
		return result;
	}

	const char* matchBalance(const char* s, const char* p)
	{
		if (p >= m_patternEnd || p + 1 >= m_patternEnd)
			luaL_error(m_state, "unbalanced pattern");
		if (s >= m_subjectEnd || *s != *p)
			return nullptr;
		const char open = *p;
		const char close = p[1];
		const char* start = s;
		int nesting = 1;
		while (++s < m_subjectEnd)
		{
			if ((s - start) % RunBlock == 0)
				m_looks.step(StepsPerRunBlock);
			if (*s == close)
			{
				if (--nesting == 0)
				{
					step((s - start) / BytesPerStep);
					return s + 1;
				}
			}
			else if (*s == open)
				++nesting;
		}
		step((s - start) / BytesPerStep);
		return nullptr;
	}

	const char* matchCapture(const char* s, int digit)
	{
		const int index = digit - '1';
		if (index < 0 || index >= m_level || m_captures[index].length == CaptureUnfinished)
			luaL_error(m_state, "invalid capture index");
		// A position capture has no text: as in the library, it matches nothing.
		if (m_captures[index].length < 0)
			return nullptr;
		const size_t length = size_t(m_captures[index].length);
		step(int64_t(length / BytesPerStep));
		if (size_t(m_subjectEnd - s) >= length && compareBytes(m_looks, m_captures[index].start, s, length) == 0)
			return s + length;
		return nullptr;
	}
};

bool hasSpecials(LoopSteps& looks, const char* pattern, size_t length)
{
	for (size_t i = 0; i < length; ++i)
	{
		if (ptrdiff_t(i) % RunBlock == 0)
			looks.step(StepsPerRunBlock);
		if (pattern[i] != 0 && std::strchr("^$*+?.([%-", pattern[i]))
			return true;
	}
	return false;
}

//! memmem in windows, with a look at the limits between them.
const char* findPlain(LoopSteps& looks, const char* subject, size_t length, const char* pattern, size_t patternLength)
{
	if (patternLength == 0)
		return subject;
	if (patternLength > length)
		return nullptr;
	const size_t lastStart = length - patternLength;
	const size_t window = std::max(PlainWindow, patternLength);
	for (size_t from = 0; from <= lastStart; from += window)
	{
		looks.lookNow();
		const size_t starts = std::min(lastStart - from + 1, window);
		if (const void* found = memmem(subject + from, starts + patternLength - 1, pattern, patternLength))
			return static_cast<const char*>(found);
	}
	return nullptr;
}

//! The 0-based start from a 1-based position counted from either end, within [0, length].
size_t startOf(lua_State* state, int index, size_t length)
{
	ptrdiff_t position = ptrdiff_t(luaL_optinteger(state, index, 1));
	if (position < 0)
		position += ptrdiff_t(length);
	else
		--position;
	if (position < 0)
		return 0;
	return size_t(position) > length ? length : size_t(position);
}

int findOrMatch(lua_State* state, bool find)
{
	size_t subjectLength = 0;
	size_t patternLength = 0;
	const char* subject = luaL_checklstring(state, 1, &subjectLength);
	const char* pattern = luaL_checklstring(state, 2, &patternLength);
	const size_t start = startOf(state, 3, subjectLength);

	LoopSteps looks(state);
	if (find && (lua_toboolean(state, 4) || !hasSpecials(looks, pattern, patternLength)))
	{
		chargeWork(state, int64_t((subjectLength - start) / BytesPerStep) + 1);
		if (const char* found = findPlain(looks, subject + start, subjectLength - start, pattern, patternLength))
		{
			const size_t at = size_t(found - subject);
			lua_pushinteger(state, lua_Integer(at + 1));
			lua_pushinteger(state, lua_Integer(at + patternLength));
			return 2;
		}
		lua_pushnil(state);
		return 1;
	}

	Matcher matcher(state, subject, subjectLength, pattern);
	const bool anchored = *pattern == '^';
	if (anchored)
		++pattern;
	const char* s = subject + start;
	do
	{
		if (const char* end = matcher.matchFrom(s, pattern))
		{
			matcher.settle();
			if (!find)
				return matcher.pushCaptures(s, end);
			lua_pushinteger(state, lua_Integer(s - subject + 1));
			lua_pushinteger(state, lua_Integer(end - subject));
			return matcher.pushCaptures(nullptr, nullptr) + 2;
		}
	} while (s++ < matcher.subjectEnd() && !anchored);
	matcher.settle();
	lua_pushnil(state);
	return 1;
}

int find(lua_State* state)
{
	return findOrMatch(state, true);
}

int match(lua_State* state)
{
	return findOrMatch(state, false);
}

//! The iterator of gmatch; its upvalues are the subject, the pattern and where the next search starts.
int gmatchNext(lua_State* state)
{
	size_t subjectLength = 0;
	const char* subject = lua_tolstring(state, lua_upvalueindex(1), &subjectLength);
	const char* pattern = lua_tostring(state, lua_upvalueindex(2));
	Matcher matcher(state, subject, subjectLength, pattern);
	for (const char* s = subject + lua_tointeger(state, lua_upvalueindex(3)); s <= matcher.subjectEnd(); ++s)
	{
		if (const char* end = matcher.matchFrom(s, pattern))
		{
			// An empty match moves on by one, so that the iteration ends.
			lua_Integer next = lua_Integer(end - subject);
			if (end == s)
				++next;
			lua_pushinteger(state, next);
			lua_replace(state, lua_upvalueindex(3));
			matcher.settle();
			return matcher.pushCaptures(s, end);
		}
	}
	matcher.settle();
	return 0;
}

int gmatch(lua_State* state)
{
	luaL_checkstring(state, 1);
	luaL_checkstring(state, 2);
	lua_settop(state, 2);
	lua_pushinteger(state, 0);
	lua_pushcclosure(state, &gmatchNext, 3);
	return 1;
}

//! Adds the replacement string with its %0 to %9 filled in.
void addReplacementString(lua_State* state, luaL_Buffer* buffer, Matcher& matcher, const char* s, const char* e)
{
	size_t length = 0;
	const char* replacement = lua_tolstring(state, 3, &length);
	for (size_t i = 0; i < length; ++i)
	{
		matcher.looks().step();
		if (replacement[i] != Escape)
		{
			luaL_addchar(buffer, replacement[i]);
			continue;
		}
		// A '%' at the end takes the NUL after the string, as the library does.
		++i;
		const int c = byteOf(replacement + i);
		if (!isDigit(c))
			luaL_addchar(buffer, char(c));
		else if (c == '0')
			luaL_addlstring(buffer, s, size_t(e - s));
		else
		{
			matcher.pushCapture(c - '1', s, e);
			luaL_addvalue(buffer);
		}
	}
}

void addReplacement(lua_State* state, luaL_Buffer* buffer, Matcher& matcher, const char* s, const char* e, int replacementType)
{
	if (replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING)
	{
		addReplacementString(state, buffer, matcher, s, e);
		return;
	}
	if (replacementType == LUA_TFUNCTION)
	{
		lua_pushvalue(state, 3);
		const int count = matcher.pushCaptures(s, e);
		lua_call(state, count, 1);
	}
	else
	{
		matcher.pushCapture(0, s, e);
		lua_gettable(state, 3);
	}
	// false or nil keeps the match as it was.
	if (!lua_toboolean(state, -1))
	{
		lua_pop(state, 1);
		lua_pushlstring(state, s, size_t(e - s));
	}
	else if (!lua_isstring(state, -1))
		luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
	luaL_addvalue(buffer);
}

int gsub(lua_State* state)
{
	size_t subjectLength = 0;
	const char* subject = luaL_checklstring(state, 1, &subjectLength);
	const char* pattern = luaL_checkstring(state, 2);
	const int replacementType = lua_type(state, 3);
	const lua_Integer maxCount = luaL_optinteger(state, 4, lua_Integer(subjectLength) + 1);
	luaL_argcheck(state,
		replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING || replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
		3, "string/function/table expected");

	Matcher matcher(state, subject, subjectLength, pattern);
	const bool anchored = *pattern == '^';
	if (anchored)
		++pattern;
	luaL_Buffer buffer;
	luaL_buffinit(state, &buffer);
	const char* s = subject;
	lua_Integer count = 0;
	while (count < maxCount)
	{
		const char* end = matcher.matchFrom(s, pattern);
		if (end)
		{
			++count;
			addReplacement(state, &buffer, matcher, s, end, replacementType);
		}
		if (end && end > s)
			s = end;
		else if (s < matcher.subjectEnd())
			luaL_addchar(&buffer, *s++);
		else
			break;
		if (anchored)
			break;
	}
	matcher.settle();
	luaL_addlstring(&buffer, s, size_t(matcher.subjectEnd() - s));
	luaL_pushresult(&buffer);
	lua_pushinteger(state, count);
	return 2;
}

}

void replacePatternFunctions(lua_State* state)
{
	const luaL_Reg functions[] = {
		{ "find", &find },
		{ "match", &match },
		{ "gmatch", &gmatch },
		{ "gsub", &gsub },
	};
	for (const luaL_Reg& function : functions)
	{
		lua_pushcfunction(state, function.func);
		lua_setfield(state, -2, function.name);
	}
}

}
