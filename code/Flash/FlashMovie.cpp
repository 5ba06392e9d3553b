/*
 * Stores a movie's definitions by id and starts plays of it. While the file is read, the define
 * methods fill separate maps for fonts, bitmaps and characters, so the same id may appear in each.
 * Lookups return plain pointers that the movie's Refs keep alive, or null for an unknown id.
 * createMovieClipInstance then makes a new context, global object and root instance on each call,
 * leaving the dictionaries shared.
 */
#include "Flash/FlashMovie.h"

#include <atomic>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionGlobal.h"
#include "Flash/FlashBitmap.h"
#include "Flash/FlashCharacter.h"
#include "Flash/FlashFont.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"

namespace korvane::flash
{
namespace
{

// Atomic, so that movies constructed on different threads still get different serials. The first
// one is 1.
std::atomic<uint64_t> s_lastSerial{ 0 };

template <typename T>
T* lookup(const std::map<uint16_t, Ref<T>>& map, uint16_t id)
{
	// find rather than operator[], which would add an empty entry for each unknown id and does not
	// work on a const map.
	const auto it = map.find(id);
	return it != map.end() ? it->second.ptr() : nullptr;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashMovie", FlashMovie, Object)

FlashMovie::FlashMovie(const SwfRect& frameBounds, FlashSprite* movieClip)
:	m_serial(++s_lastSerial)
,	m_frameBounds(frameBounds)
,	m_movieClip(movieClip)
{
}

FlashMovie::~FlashMovie() = default;

void FlashMovie::defineFont(uint16_t id, FlashFont* font)
{
	m_fonts[id] = font;
}

void FlashMovie::defineBitmap(uint16_t id, FlashBitmap* bitmap)
{
	// The old bitmap's pixels are taken off before the new ones are added, so redefining an id
	// does not count both: replacing 100 x 50 by 10 x 10 changes the total by -5000 + 100. The
	// cast makes the products 64 bits wide. MaxBitmapPixelCount is not checked here.
	Ref<FlashBitmap>& slot = m_bitmaps[id];
	if (slot)
		m_bitmapPixelCount -= uint64_t(slot->getWidth()) * slot->getHeight();
	slot = bitmap;
	if (bitmap)
		m_bitmapPixelCount += uint64_t(bitmap->getWidth()) * bitmap->getHeight();
}

void FlashMovie::defineCharacter(uint16_t id, FlashCharacter* character)
{
	m_characters[id] = character;
}

void FlashMovie::setExport(const std::wstring& name, uint16_t id)
{
	m_exports[name] = id;
}

FlashFont* FlashMovie::getFont(uint16_t id) const
{
	return lookup(m_fonts, id);
}

FlashBitmap* FlashMovie::getBitmap(uint16_t id) const
{
	return lookup(m_bitmaps, id);
}

FlashCharacter* FlashMovie::getCharacter(uint16_t id) const
{
	return lookup(m_characters, id);
}

bool FlashMovie::findExportId(const std::wstring& name, uint16_t& outId) const
{
	const auto it = m_exports.find(name);
	if (it == m_exports.end())
		return false;
	outId = it->second;
	return true;
}

bool FlashMovie::getExportName(uint16_t id, std::wstring& outName) const
{
	// The map is keyed by name, so finding a name by id walks the entries.
	for (const auto& [name, exportedId] : m_exports)
	{
		if (exportedId == id)
		{
			outName = name;
			return true;
		}
	}
	return false;
}

Ref<FlashSpriteInstance> FlashMovie::createMovieClipInstance(IActionVM* vm)
{
	// The global object with what it holds (Key, Mouse, the global functions) and the root are the
	// context's own, as what its scripts make is: a cycle a script closes through one of them goes
	// with the rest of the movie's.
	Ref<ActionContext> context(new ActionContext(this, vm, nullptr));
	Ref<ActionGlobal> global;
	Ref<FlashCharacterInstance> root;
	{
		// The scope covers the creation of both the global object and the root. The global is set
		// first, so the context already has it when the root instance is made.
		const ActionContext::ObjectScope scope(context);
		global = new ActionGlobal();
		context->setGlobal(global);
		root = m_movieClip ? m_movieClip->createInstance(context, nullptr) : nullptr;
	}
	Ref<FlashSpriteInstance> instance(checkedCast<FlashSpriteInstance>(root.ptr()));
	// Null when the movie has no root sprite or its instance is of another class; the global names
	// are then not set and null is returned.
	if (instance)
	{
		global->setMember(L"_root", ActionValue(instance));
		global->setMember(L"_level0", ActionValue(instance));
	}
	return instance;
}

}
